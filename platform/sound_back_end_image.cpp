// The sound back-end module (sound_back_end/), carried as bytes inside the program: the
// calendar is installed as one executable file, and the back end loads from these bytes
// at the first sound (sound_player.cpp).
#ifndef ALMAQUIN_SOUND_BACK_END
#error "ALMAQUIN_SOUND_BACK_END names the built module"
#endif

asm(".section .rodata\n"
    ".balign 64\n"
    ".globl almaquin_sound_back_end_begin\n"
    ".hidden almaquin_sound_back_end_begin\n"
    "almaquin_sound_back_end_begin:\n"
    ".incbin \"" ALMAQUIN_SOUND_BACK_END
    "\"\n"
    ".globl almaquin_sound_back_end_end\n"
    ".hidden almaquin_sound_back_end_end\n"
    "almaquin_sound_back_end_end:\n"
    ".previous\n");
