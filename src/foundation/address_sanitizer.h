// Whether the build runs under the address sanitizer, and its interface
// when it does: code that hands out memory of its own marks what it holds
// back as unreadable there.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVAR_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(TOVAR_ADDRESS_SANITIZER)
#define TOVAR_ADDRESS_SANITIZER 1
#endif
#ifdef TOVAR_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif
