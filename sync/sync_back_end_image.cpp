// The sync's back-end module, carried as bytes inside the program (see sync_back_end.h).
#ifndef ALMAQUIN_SYNC_BACK_END
#error "ALMAQUIN_SYNC_BACK_END names the built module"
#endif

asm(".section .rodata\n"
    ".balign 64\n"
    ".globl almaquin_sync_back_end_begin\n"
    ".hidden almaquin_sync_back_end_begin\n"
    "almaquin_sync_back_end_begin:\n"
    ".incbin \"" ALMAQUIN_SYNC_BACK_END
    "\"\n"
    ".globl almaquin_sync_back_end_end\n"
    ".hidden almaquin_sync_back_end_end\n"
    "almaquin_sync_back_end_end:\n"
    ".previous\n");
