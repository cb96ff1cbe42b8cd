#!/usr/bin/env python3
# read_fails_at.py BYTES FILE COMMAND...: COMMAND with standard input reading the
# first BYTES of FILE, after which the read fails (EIO): the bytes lie at the
# end of a mapping of this process, read through /proc/self/mem.
import ctypes, mmap, os, subprocess, sys
size = int(sys.argv[1])
data = open(sys.argv[2], 'rb').read()[:size]
page = mmap.PAGESIZE
mapped = (len(data) + page - 1) // page * page
m = mmap.mmap(-1, mapped + page)
base = ctypes.addressof(ctypes.c_char.from_buffer(m))
libc = ctypes.CDLL(None, use_errno=True)
libc.munmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
start = mapped - len(data)
m[start:mapped] = data
if libc.munmap(ctypes.c_void_p(base + mapped), page) != 0:
    sys.exit('munmap failed')
fd = os.open('/proc/self/mem', os.O_RDONLY)
os.lseek(fd, base + start, os.SEEK_SET)
sys.exit(subprocess.call(sys.argv[3:], stdin=fd))
