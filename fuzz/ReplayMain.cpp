// Runs the fuzz entry once over every file of the folders (or the files) named on the command line,
// so that a build without libFuzzer still replays the corpus as a regression test.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> Arquivos(const std::filesystem::path& caminho) {
    std::vector<std::filesystem::path> arquivos;
    if (std::filesystem::is_directory(caminho)) {
        for (const auto& entrada : std::filesystem::directory_iterator(caminho)) {
            if (entrada.is_regular_file()) {
                arquivos.push_back(entrada.path());
            }
        }
        std::sort(arquivos.begin(), arquivos.end());
    } else {
        arquivos.push_back(caminho);
    }
    return arquivos;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t lidos = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::filesystem::path& arquivo : Arquivos(argv[i])) {
            std::ifstream entrada(arquivo, std::ios::binary);
            if (!entrada) {
                std::cerr << "cannot read " << arquivo << '\n';
                return 1;
            }
            const std::vector<char> bytes{std::istreambuf_iterator<char>(entrada), {}};
            std::cout << arquivo.filename().string() << std::endl;  // names the input before a crash
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++lidos;
        }
    }
    std::cout << lidos << " inputs replayed\n";
    return lidos == 0 ? 1 : 0;  // an empty or missing corpus is a broken test, not a pass
}
