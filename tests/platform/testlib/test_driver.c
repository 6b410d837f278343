/* A stand-in for a GL driver: a module that keeps a block it makes once for
 * the process in its own globals only, as Mesa's driver does. The tests copy
 * it under a "dri" folder and load it by path. */
#include <stdlib.h>

static void* g_once_block;

__attribute__((visibility("default"))) void* test_driver_once_block(void) {
    if (g_once_block == NULL) g_once_block = malloc(128);
    return g_once_block;
}
