#pragma once
// The raw-data resources of a program file read as data, never loaded: a Windows PE program's
// RT_RCDATA resources (16-bit integer ids) or one of our ELF programs' ".vesk.rsrc.<id>" sections
// (Resource.h). A bootstrapper carries the game's archives either way, built for either system;
// its reader looks a resource up here and goes on with the same range of the file. Pure code
// over a ByteSource.
#include <cstdint>

#include "os/ByteSource.h"
#include "os/ElfSectionTable.h"
#include "os/PeImage.h"
#include "os/Resource.h"

namespace ZEL::os {

class ProgramResources {
public:
    enum class Form {
        kNone,
        kPe,
        kElf,
    };

    // Reads the file's headers: a PE program's, else an ELF file's section table. False when the
    // file is neither, or its headers are damaged.
    [[nodiscard]] bool Read(const ByteSource& file);
    Form GetForm() const { return m_form; }

    // Where the bytes of resource `id` lie in the file (a PE takes the id's low 16 bits):
    // kNone, kNotFound, or kMalformed when the resource's place is inconsistent.
    [[nodiscard]] ResourceError Find(const ByteSource& file, uint32_t id, ResourceLocation& location) const;

private:
    Form m_form = Form::kNone;
    PeImage m_pe;
    ElfSectionTable m_elf;
};

}  // namespace ZEL::os
