/*
 * Asks the kernel first, then resolves the argument against the working folder; error codes keep
 * filesystem failures from throwing.
 */
#include "platform/executable_path.h"

#include <filesystem>
#include <system_error>

std::string executable_path(const std::string& first_argument) {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return path.string();
    auto absolute = std::filesystem::absolute(first_argument, ec);
    return ec ? first_argument : absolute.string();
}
