/* A patch module: takes over the run and answers 42 when it was handed the
 * runtime's identification text and the command line, 1 otherwise. */
#include <stddef.h>
#include <string.h>

__attribute__((visibility("default"))) int RunPatch(void* instance, void* previous, const char* commandLine,
                                                    int showMode, const char* identification) {
    (void)showMode;
    if (instance != NULL || previous != NULL || commandLine == NULL || identification == NULL) return 1;
    if (strlen(identification) != 31 || strstr(commandLine, "-C=1") == NULL) return 1;
    return 42;
}
