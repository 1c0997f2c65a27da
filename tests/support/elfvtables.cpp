/*
 * Maps a shared library into memory and works out which function each virtual table slot will
 * hold, without loading the library. The first pass goes over the full symbol table to find the
 * address and size of the wanted tables and the name of the function at each address. The second
 * pass goes over the relocations and assigns those that land inside a table to a slot. The order
 * matters, since the second pass needs the addresses of the first. Structures are read in place,
 * so the pointers taken from the mapping hold only while the file object lives.
 */
#include "elfvtables.h"

#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace elfvtables {

namespace {

std::string demangle(const char *name)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence the release through free. A name it
    // cannot demangle is answered unchanged.
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

// Read-only view of the whole file.
class MappedFile
{
public:
    explicit MappedFile(const std::string &path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            throw std::runtime_error("cannot open " + path);
        struct stat info {};
        if (::fstat(fd, &info) == 0)
            m_size = std::size_t(info.st_size);
        // The mapping outlives the descriptor, which can be closed at once. An empty file, or one
        // whose size could not be read, is treated as a failed mapping.
        void *data = m_size ? ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        ::close(fd);
        if (data == MAP_FAILED)
            throw std::runtime_error("cannot map " + path);
        m_data = static_cast<const unsigned char *>(data);
    }
    ~MappedFile() { ::munmap(const_cast<unsigned char *>(m_data), m_size); }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    template <typename T> const T *at(std::size_t offset, std::size_t count = 1) const
    {
        // The length is compared with what remains after the offset, so a huge offset cannot wrap
        // round in a sum.
        if (offset > m_size || count * sizeof(T) > m_size - offset)
            throw std::runtime_error("ELF structure outside the file");
        return reinterpret_cast<const T *>(m_data + offset);
    }

private:
    const unsigned char *m_data = nullptr;
    std::size_t m_size = 0;
};

struct Table
{
    Elf64_Addr address = 0;
    Elf64_Xword size = 0;
};

} // namespace

std::map<std::string, std::vector<std::string>> read(const std::string &libraryPath,
                                                     const std::vector<std::string> &vtableSymbols)
{
    const MappedFile file(libraryPath);
    const Elf64_Ehdr *header = file.at<Elf64_Ehdr>(0);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64
        || header->e_machine != EM_X86_64)
        throw std::runtime_error(libraryPath + " is not an x86-64 ELF file");
    const Elf64_Shdr *sections = file.at<Elf64_Shdr>(header->e_shoff, header->e_shnum);

    const auto symbolsOf = [&](const Elf64_Shdr &table) {
        return file.at<Elf64_Sym>(table.sh_offset, table.sh_size / sizeof(Elf64_Sym));
    };
    const auto nameOf = [&](const Elf64_Shdr &table, const Elf64_Sym &symbol) {
        const Elf64_Shdr &strings = sections[table.sh_link];
        if (symbol.st_name >= strings.sh_size)
            throw std::runtime_error("symbol name outside its string table");
        return file.at<char>(strings.sh_offset + symbol.st_name);
    };

    // The full symbol table names the tables and the functions they point to.
    std::map<std::string, Table> tables;
    // Each wanted name starts with size 0; a table still at that size after the symbol pass was
    // not found.
    for (const std::string &name : vtableSymbols)
        tables[name] = Table{};
    std::unordered_map<Elf64_Addr, const char *> functionAt;
    bool haveSymtab = false;
    for (int s = 0; s < header->e_shnum; ++s) {
        if (sections[s].sh_type != SHT_SYMTAB)
            continue;
        haveSymtab = true;
        const Elf64_Sym *symbols = symbolsOf(sections[s]);
        for (std::size_t i = 0; i < sections[s].sh_size / sizeof(Elf64_Sym); ++i) {
            const char *name = nameOf(sections[s], symbols[i]);
            // Undefined functions have the value 0 and are passed over. Where several names share
            // an address, emplace keeps the first.
            if (ELF64_ST_TYPE(symbols[i].st_info) == STT_FUNC && symbols[i].st_value)
                functionAt.emplace(symbols[i].st_value, name);
            const auto table = tables.find(name);
            if (table != tables.end())
                table->second = Table{symbols[i].st_value, symbols[i].st_size};
        }
    }
    if (!haveSymtab)
        throw std::runtime_error(libraryPath + " has no symbol table (stripped?)");

    std::map<std::string, std::vector<std::string>> slots;
    for (const auto &[name, table] : tables) {
        // Two header words and at least one slot must fit. A table of 40 bytes has five words and
        // so three slots.
        if (table.size < 3 * sizeof(Elf64_Addr))
            throw std::runtime_error("vtable " + name + " not found");
        // Two header words (offset to top, type information), then the slots.
        slots[name].resize(table.size / sizeof(Elf64_Addr) - 2);
    }

    for (int s = 0; s < header->e_shnum; ++s) {
        if (sections[s].sh_type != SHT_RELA)
            continue;
        const Elf64_Shdr &dynamicSymbols = sections[sections[s].sh_link];
        const Elf64_Rela *entries = file.at<Elf64_Rela>(sections[s].sh_offset,
                                                        sections[s].sh_size / sizeof(Elf64_Rela));
        for (std::size_t i = 0; i < sections[s].sh_size / sizeof(Elf64_Rela); ++i) {
            const Elf64_Rela &entry = entries[i];
            for (const auto &[name, table] : tables) {
                const Elf64_Addr first = table.address + 2 * sizeof(Elf64_Addr);
                if (entry.r_offset < first || entry.r_offset >= table.address + table.size)
                    continue;
                std::string function;
                const auto type = ELF64_R_TYPE(entry.r_info);
                // A relative relocation carries no symbol: its addend is the function's address in
                // the library, which is looked up among the names collected before. The other two
                // types name their symbol directly. A slot whose function cannot be told stays
                // empty.
                if (type == R_X86_64_RELATIVE) {
                    const auto found = functionAt.find(Elf64_Addr(entry.r_addend));
                    if (found != functionAt.end())
                        function = demangle(found->second);
                } else if (type == R_X86_64_64 || type == R_X86_64_GLOB_DAT) {
                    const Elf64_Sym *symbols = symbolsOf(dynamicSymbols);
                    function = demangle(nameOf(dynamicSymbols, symbols[ELF64_R_SYM(entry.r_info)]));
                }
                // With a table at 0x1000 the first slot is at 0x1010, so a relocation at 0x1020
                // fills slot 2.
                slots[name][(entry.r_offset - first) / sizeof(Elf64_Addr)] = function;
            }
        }
    }
    return slots;
}

} // namespace elfvtables
