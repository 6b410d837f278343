#include "platform/sysinfo/host.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/utsname.h>

namespace platform::sysinfo {

std::string MachineName() {
    struct utsname names {};
    if (::uname(&names) != 0) return {};
    return names.machine;
}

std::string CountryCallingCode() {
    // The locale the environment names, not the process's own: the runtime
    // keeps its process locale at "C" for number formatting.
    locale_t locale = ::newlocale(LC_TELEPHONE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return {};
    const char* prefix = ::nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, locale);
    std::string code = prefix ? prefix : "";
    ::freelocale(locale);
    return code;
}

}  // namespace platform::sysinfo
