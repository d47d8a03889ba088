/*
 * Decides from text alone whether a path component names a drawing file: the part after its last
 * dot, with ASCII letters upper-cased, must be one of five extensions.
 */
#include "host/file_names.h"

#include <string>

namespace dl {
namespace {

bool hostExtension(std::string_view ext) {
    std::string up(ext);
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return up == "PL1" || up == "PL2" || up == "CRD" || up == "IDX" || up == "CGI";
}

}  // namespace

bool isDrawingFileName(std::string_view component) {
    if (component == "..") return false;
    const std::size_t dot = component.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    return hostExtension(component.substr(dot + 1));
}

}  // namespace dl
