/*
 * Detects once in Read whether a program file is PE or ELF and keeps the answer in m_form. Find
 * then answers resource lookups through the matching header reader, and before a successful Read
 * it can only return kNotElf.
 */
#include "os/ProgramResources.h"

namespace ZEL::os {

bool ProgramResources::Read(const ByteSource& file)
{
    m_form = Form::kNone;
    const PeError pe = m_pe.Read(file);
    if (pe == PeError::kNone) {
        m_form = Form::kPe;
        return true;
    }
    // Only kNotPe falls through to ELF, so a file whose PE headers are damaged is not tried as
    // ELF.
    if (pe == PeError::kNotPe && m_elf.Read(file) == ElfError::kNone) {
        m_form = Form::kElf;
        return true;
    }
    return false;
}

ResourceError ProgramResources::Find(const ByteSource& file, uint32_t id, ResourceLocation& location) const
{
    switch (m_form) {
    case Form::kPe: {
        PeResourceData data;
        // Only the id's low 16 bits are used: id 0x10005 looks up resource 5.
        switch (m_pe.FindResource(file, PeImage::kRcDataType, static_cast<uint16_t>(id & 0xFFFF), data)) {
        case PeResourceResult::kFound: break;
        case PeResourceResult::kNotFound: return ResourceError::kNotFound;
        case PeResourceResult::kMalformed: return ResourceError::kMalformed;
        }
        location.offset = data.offset;
        location.size = data.size;
        return ResourceError::kNone;
    }
    case Form::kElf: return LocateResource(m_elf, file.Size(), id, location);
    case Form::kNone: break;
    }
    return ResourceError::kNotElf;
}

}  // namespace ZEL::os
