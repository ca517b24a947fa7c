/* A program of another maker using the library the way its header allows:
 * load it, open a node and an object, send a frame, and end by returning from
 * main without unloading the library or closing anything; with "unload" as
 * second argument it unloads the library first and then returns.
 * Exit status 0 when every call succeeded; the process end must keep it. */
#include "canlib/Tavlink32.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 3 && strcmp(argv[2], "unload") == 0)) {
        fprintf(stderr, "usage: %s <libTavlink32.so> [unload]\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    int16_t (*openNode)(int16_t, tCANnode*) = (int16_t(*)(int16_t, tCANnode*))dlsym(library, "OpenCANnode");
    int16_t (*openObject)(int16_t, tCANobj*) = (int16_t(*)(int16_t, tCANobj*))dlsym(library, "OpenCANobj");
    int16_t (*putObject)(int16_t, uint8_t*) = (int16_t(*)(int16_t, uint8_t*))dlsym(library, "PutCANobj");
    if (!openNode || !openObject || !putObject) {
        fprintf(stderr, "export missing\n");
        return 4;
    }
    /* 500 kbit/s at 16 MHz, interrupt mode. */
    tCANnode node = {0x0000, 1, 0, 0, 12, 1, 0, 2};
    tCANobj object = {0x123, 8, 0, 1, 1, 1, 16, 0};
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int16_t opened = openNode(1, &node);
    const int16_t objectOpened = openObject(1, &object);
    const int16_t sent = putObject(1, data);
    printf("node %d object %d sent %d\n", opened, objectOpened, sent);
    if (argc == 3 && dlclose(library) != 0) {
        fprintf(stderr, "%s\n", dlerror());
        return 5;
    }
    return opened == 0 && objectOpened == 0 && sent > 0 ? 0 : 1;
}
