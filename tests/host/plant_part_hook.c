/* Another process in the output's folder, for host/cli_files.cmake (MODE
 * protect), loaded into orvu-host with LD_PRELOAD: the first time the
 * program creates a file whose name ends in ".part", a symbolic link of that
 * name to $ORVU_PLANT_TARGET is made just before, in the window between any
 * check of the name and the create. A create that follows links writes the
 * link's target; an exclusive create fails and takes another name. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int planted;

static void Plant(const char* path) {
    const char* target = getenv("ORVU_PLANT_TARGET");
    const size_t n = path != NULL ? strlen(path) : 0;
    if (planted || target == NULL || n < 5 || strcmp(path + n - 5, ".part") != 0) return;
    planted = 1;
    if (symlink(target, path) != 0) perror("plant_part_hook: symlink");
}

typedef int (*OpenFn)(const char*, int, ...);
typedef FILE* (*FopenFn)(const char*, const char*);

static int Open(const char* name, const char* path, int flags, mode_t mode) {
    OpenFn real = (OpenFn)dlsym(RTLD_NEXT, name);
    if ((flags & O_CREAT) != 0) Plant(path);
    return real(path, flags, mode);
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    return Open("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    return Open("open64", path, flags, mode);
}

static FILE* Fopen(const char* name, const char* path, const char* how) {
    FopenFn real = (FopenFn)dlsym(RTLD_NEXT, name);
    if (how != NULL && how[0] != 'r') Plant(path);
    return real(path, how);
}

FILE* fopen(const char* path, const char* how) { return Fopen("fopen", path, how); }
FILE* fopen64(const char* path, const char* how) { return Fopen("fopen64", path, how); }
