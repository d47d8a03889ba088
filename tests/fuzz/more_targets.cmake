# The export path, the host's base64 and its file-name rule.
dl_fuzz_target(fuzz_dxf_check fuzz_dxf_check.cpp)
target_link_libraries(fuzz_dxf_check PRIVATE dl_export)

target_link_libraries(fuzz_model PRIVATE dl_export)

dl_fuzz_target(fuzz_zip fuzz_zip.cpp)
target_link_libraries(fuzz_zip PRIVATE dl_export PkgConfig::LIBDEFLATE)

# Base64 as the host commands carry files. The host library needs the desktop build, so
# its plain file-name rule is compiled in directly.
dl_fuzz_target(fuzz_base64 fuzz_base64.cpp)
target_link_libraries(fuzz_base64 PRIVATE dl_core)
dl_fuzz_target(fuzz_file_names fuzz_file_names.cpp ${PROJECT_SOURCE_DIR}/host/file_names.cpp)

# Painting a scene, and the window's overlays over it, with Qt's offscreen platform.
if(TARGET dl_stage)
  dl_fuzz_target(fuzz_paint fuzz_paint.cpp)
  target_link_libraries(fuzz_paint PRIVATE dl_stage)
endif()

# The manifest a later folder-tree run reads back.
dl_fuzz_target(fuzz_manifest fuzz_manifest.cpp)
target_link_libraries(fuzz_manifest PRIVATE dl_archive)

# The plot layout and the pen-width table (plain arithmetic; the fuzz build has no
# plotting library, so its sources are compiled in).
dl_fuzz_target(fuzz_plot_layout fuzz_plot_layout.cpp ${PROJECT_SOURCE_DIR}/plot/layout.cpp ${PROJECT_SOURCE_DIR}/plot/pens.cpp)
target_link_libraries(fuzz_plot_layout PRIVATE dl_core)
