# The export path, the host's base64 and its file-name rule.
dl_fuzz_target(fuzz_dxf_check fuzz_dxf_check.cpp)
target_link_libraries(fuzz_dxf_check PRIVATE dl_export)

target_link_libraries(fuzz_model PRIVATE dl_export)

dl_fuzz_target(fuzz_zip fuzz_zip.cpp)
target_link_libraries(fuzz_zip PRIVATE dl_export PkgConfig::LIBDEFLATE)

# The host library needs the desktop build; its plain parts are compiled in directly.
dl_fuzz_target(fuzz_base64 fuzz_base64.cpp ${PROJECT_SOURCE_DIR}/host/base64.cpp)
dl_fuzz_target(fuzz_file_names fuzz_file_names.cpp ${PROJECT_SOURCE_DIR}/host/file_names.cpp)
