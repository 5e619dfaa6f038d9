// SHA-1 work at its cheapest, for the floors and stages the project is held against: OpenSSL's
// SHA-1 over 1 MiB reads, one file after the other on one thread.
//   sha1_floor hash FILE...        the SHA-1 of each file
//   sha1_floor copy OLD NEW OUT    the SHA-1 of every file under OLD, and every file under NEW
//                                  copied to the same place under OUT with its SHA-1 taken from
//                                  the bytes as they pass: the least that applying a patch costs
//                                  when every old and every new file is checked
// Prints one line per file (digest and path); the exit status is 1 when a file cannot be read or
// written.
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr size_t kBlock = 1 << 20;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File Open(const fs::path& path, const char* mode)
{
    File file(std::fopen(path.c_str(), mode));
    // Whole blocks go straight between the file and our buffer.
    if (file)
        std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
}

// Hashes the file (and writes its bytes to out when there is one).
bool HashFile(const fs::path& path, FILE* out, std::vector<unsigned char>& block)
{
    File in = Open(path, "rb");
    if (!in)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr);
    size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), in.get())) > 0) {
        EVP_DigestUpdate(context.get(), block.data(), got);
        if (out && std::fwrite(block.data(), 1, got, out) != got)
            return false;
    }
    if (std::ferror(in.get()))
        return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context.get(), digest, &size);
    for (unsigned int i = 0; i < size; ++i)
        std::printf("%02x", digest[i]);
    std::printf("  %s\n", path.c_str());
    return true;
}

// The regular files under a folder, in name order.
std::vector<fs::path> FilesUnder(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    std::vector<unsigned char> block(kBlock);
    if (args.size() >= 3 && args[1] == "hash") {
        for (size_t i = 2; i < args.size(); ++i)
            if (!HashFile(args[i], nullptr, block))
                return 1;
        return 0;
    }
    if (args.size() == 5 && args[1] == "copy") {
        for (const fs::path& path : FilesUnder(args[2]))
            if (!HashFile(path, nullptr, block))
                return 1;
        const fs::path from(args[3]);
        const fs::path to(args[4]);
        for (const fs::path& path : FilesUnder(from)) {
            const fs::path target = to / fs::relative(path, from);
            fs::create_directories(target.parent_path());
            File out = Open(target, "wb");
            if (!out || !HashFile(path, out.get(), block) || std::fclose(out.release()) != 0)
                return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: sha1_floor hash FILE... | copy OLD NEW OUT\n");
    return 2;
}
