// Runs the susp program headless in a scratch directory and reads back what it left: the exit
// status, both output streams, the trace, the text dump and the screenshot.
#pragma once

#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cenario {

namespace fs = std::filesystem;

inline std::string LeArquivo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void EscreveArquivo(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}

class Diretorio {
  public:
    Diretorio() {
        std::string s = (fs::temp_directory_path() / "susp-cenario-XXXXXX").string();
        if (!mkdtemp(s.data())) std::abort();
        p_ = s;
    }
    ~Diretorio() {
        std::error_code ec;
        fs::remove_all(p_, ec);
    }
    const fs::path& Caminho() const { return p_; }
    // Copies the project's sprites in, leaving out any name given.
    void ComSprites(const std::vector<std::string>& vtFora = {}) const {
        for (const char* n : {"pneu0.bmp", "pneu1.bmp", "origem.bmp"}) {
            bool bFora = false;
            for (const auto& f : vtFora) bFora |= f == n;
            if (!bFora) fs::copy_file(fs::path(SUSP_SPRITES_DIR) / n, p_ / n);
        }
    }

  private:
    fs::path p_;
};

struct Rodada {
    int iStatus = -1;
    std::string sSaida, sErro;
    std::vector<std::string> vtColunas;
    std::vector<std::vector<std::string>> vtQuadros;  // trace rows, frame 1 first
    std::vector<std::string> vtTexto;                 // console rows 1..30 at [0..29]
    std::vector<uint8_t> vtRgb;                       // 640 x 480 x 3, empty if not written

    size_t Quadros() const { return vtQuadros.size(); }
    // A trace field of frame iQuadro (from 1), as text.
    const std::string& Campo(size_t iQuadro, const std::string& sNome) const {
        for (size_t i = 0; i < vtColunas.size(); ++i) {
            if (vtColunas[i] == sNome) return vtQuadros.at(iQuadro - 1).at(i);
        }
        static const std::string kNada = "<no such column>";
        return kNada;
    }
    long Inteiro(size_t iQuadro, const std::string& sNome) const {
        return std::stol(Campo(iQuadro, sNome));
    }
    // Console row, 1-based, trailing blanks already removed by the dump.
    std::string Linha(int iLinha) const {
        return iLinha >= 1 && iLinha <= static_cast<int>(vtTexto.size()) ? vtTexto[iLinha - 1] : "";
    }
    // Pixel as 0xRRGGBB.
    uint32_t Pixel(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * 640 + x) * 3;
        return uint32_t(vtRgb[i]) << 16 | uint32_t(vtRgb[i + 1]) << 8 | vtRgb[i + 2];
    }
};

inline std::vector<std::string> Divide(const std::string& s, char c) {
    std::vector<std::string> v;
    std::string parte;
    std::istringstream in(s);
    while (std::getline(in, parte, c)) v.push_back(parte);
    return v;
}

inline std::vector<uint8_t> LePng(const fs::path& p) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, p.c_str())) return {};
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> v(PNG_IMAGE_SIZE(img));
    if (img.width != 640 || img.height != 480 ||
        !png_image_finish_read(&img, nullptr, v.data(), 0, nullptr)) {
        png_image_free(&img);
        return {};
    }
    return v;
}

// Runs `susp --headless` in d with the script text (none when null) and the extra arguments;
// the program built here unless another is named.
inline Rodada Roda(const Diretorio& d, const char* pvtcRoteiro,
                   const std::vector<std::string>& vtArgs = {},
                   const std::string& sBinario = SUSP_BINARIO) {
    const fs::path& p = d.Caminho();
    std::string sCmd = "cd '" + p.string() + "' && '" + sBinario + "' --headless";
    if (pvtcRoteiro) {
        EscreveArquivo(p / "teclas.txt", pvtcRoteiro);
        sCmd += " --keys teclas.txt";
    }
    sCmd += " --trace traco.csv --text texto.txt --screenshot tela.png";
    for (const auto& a : vtArgs) sCmd += " '" + a + "'";
    sCmd += " >saida.txt 2>erro.txt </dev/null";
    Rodada r;
    const int iSis = std::system(sCmd.c_str());
    r.iStatus = WIFEXITED(iSis) ? WEXITSTATUS(iSis) : -1;
    r.sSaida = LeArquivo(p / "saida.txt");
    r.sErro = LeArquivo(p / "erro.txt");
    auto vtLinhas = Divide(LeArquivo(p / "traco.csv"), '\n');
    if (!vtLinhas.empty()) {
        r.vtColunas = Divide(vtLinhas[0], ',');
        for (size_t i = 1; i < vtLinhas.size(); ++i)
            r.vtQuadros.push_back(Divide(vtLinhas[i], ','));
    }
    r.vtTexto = Divide(LeArquivo(p / "texto.txt"), '\n');
    if (fs::exists(p / "tela.png")) r.vtRgb = LePng(p / "tela.png");
    return r;
}

}  // namespace cenario
