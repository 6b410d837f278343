// What the machine and the user's locale say of themselves.
#pragma once

#include <string>

namespace platform::sysinfo {

// The kernel's name for the native processor architecture ("x86_64",
// "i686", "aarch64", "armv7l", ...); empty when it cannot be read.
std::string MachineName();

// The international calling code of the user's locale ("81" for Japan,
// "1" for the United States); empty when the locale names none.
std::string CountryCallingCode();

}  // namespace platform::sysinfo
