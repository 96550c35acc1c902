/* The stub's layout: three sections, so that the headers fit in 512 bytes:
   the code; the imports, the read-only, the initialised and the
   zero-filled data in one writable section; the base relocations (kept for
   ASLR). Alignment stays the toolchain's default, which every Windows
   loader from 95 on takes: 4 KiB in memory, 512 bytes in the file.
   The linker writes the zero-filled tail of the data section into the file;
   cmake/trim_stub.py cuts it off behind the link, at the symbol
   __stub_zero_fill_start, and the loader fills it with zeros again. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
  }

  /* The import directory, the address tables, the names, then the
     program's data. The loader finds the tables by the symbols the linker
     takes the directory entries from.
     The import lookup tables (.idata$4) are left out: each descriptor's
     lookup-table field is then 0, and every loader, from Windows 95 and NT
     on, reads the names from the address table instead, which holds the
     same entries until it is filled (the form Borland's linkers always
     wrote). Each import library's function objects add a word to .idata$7
     that only pulls the library's head object into the link; the word is
     dead in the image and left out too. The tail objects' .idata$7 holds the
     DLL's name and stays. */
  .data BLOCK(__section_alignment__) :
  {
    ".idata$2" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    ".idata$4" = ABSOLUTE(. - __image_base__);
    ".idata$5" = ABSOLUTE(. - __image_base__);
    __IAT_start__ = .;
    KEEP (SORT(*)(.idata$5))
    __IAT_end__ = .;
    ".idata$6" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$6))
    KEEP (*:lib*t.o(.idata$7))
    *(.rdata)
    *(SORT(.rdata$*))
    *(.data)
    *(SORT(.data$*))
    __stub_zero_fill_start = .;
    *(.bss)
    *(SORT(.bss$*))
    *(COMMON)
  }

  /* Constructor and destructor lists: the stub has no runtime that would
     run them, so this section must stay empty and then does not exist.
     The build fails when it shows up in the image. */
  .ctors BLOCK(__section_alignment__) :
  {
    KEEP (*(.ctors)) KEEP (*(.ctor)) KEEP (*(SORT(.ctors.*)))
    KEEP (*(.dtors)) KEEP (*(.dtor)) KEEP (*(SORT(.dtors.*)))
    KEEP (*(.init_array)) KEEP (*(SORT(.init_array.*)))
    KEEP (*(.fini_array)) KEEP (*(SORT(.fini_array.*)))
    KEEP (*(.CRT$*))
  }

  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }

  /DISCARD/ :
  {
    *(.idata$4)
    *(.idata$7)
    *(.debug*)
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
    *(.eh_frame*)
    *(.rdata$zzz)
  }
}
