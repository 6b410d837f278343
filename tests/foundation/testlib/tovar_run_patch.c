/* A patch module for the hand-off tests: it copies what it is given into the
   record the test passes as the instance, and answers with a value the test
   can tell from "missing". */
#include <string.h>

struct SPatchCall {
    int calls;
    void* previousInstance;
    char commandLine[64];
    int showMode;
    char idText[64];
};

__attribute__((visibility("default"))) int RunPatch(void* instance, void* previousInstance, const char* commandLine,
                                                    int showMode, const char* idText) {
    struct SPatchCall* call = (struct SPatchCall*)instance;
    call->calls++;
    call->previousInstance = previousInstance;
    strncpy(call->commandLine, commandLine ? commandLine : "(null)", sizeof call->commandLine - 1);
    call->showMode = showMode;
    strncpy(call->idText, idText ? idText : "(null)", sizeof call->idText - 1);
    return 77;
}
