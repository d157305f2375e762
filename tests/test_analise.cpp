// Ride analysis through the program itself: the batch run against the headless run, the figures
// of --report and `susp compare` against a recomputation from the trace, and the comparison's
// table, files, parallel work and errors.
//
// The recomputation below is written from the README's formulas over the trace columns, not
// from the analysis code, so a wrong definition in either place shows as a difference.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cenario.h"

using cenario::Diretorio;
using cenario::Divide;
using cenario::EscreveArquivo;
using cenario::LeArquivo;
namespace fs = std::filesystem;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The script of a headless run that is the batch run: started at once, never stopped.
constexpr const char* kRoteiroLivre = "0 p\n99999999 p\n";

// A table that differs from the built-in one in several rules, and the built-in one.
constexpr const char* kTabelaOutra = "0 2 2 2 3\n3 2 2 2 3\n0 1 2 3 4\n1 2 2 3 1\n1 2 3 2 4\n";
constexpr const char* kTabelaPadrao = "0 2 2 2 3\n3 3 2 2 3\n0 1 2 3 4\n1 2 2 1 1\n1 2 2 2 4\n";

struct Saida {
    int iStatus = -1;
    std::string sSaida, sErro;
};

// Runs the program in d with sArgs (already quoted where needed).
Saida Executa(const Diretorio& d, const std::string& sArgs) {
    const fs::path& p = d.Caminho();
    const std::string sCmd = "cd '" + p.string() + "' && '" SUSP_BINARIO "' " + sArgs +
                             " >saida.txt 2>erro.txt </dev/null";
    const int iSis = std::system(sCmd.c_str());
    Saida s;
    s.iStatus = WIFEXITED(iSis) ? WEXITSTATUS(iSis) : -1;
    s.sSaida = LeArquivo(p / "saida.txt");
    s.sErro = LeArquivo(p / "erro.txt");
    return s;
}

// ---- A small JSON reader, enough for the reports ----

struct Json {
    enum Tipo { kNulo, kNumero, kTexto, kBool, kLista, kObjeto } iTipo = kNulo;
    double d = 0;
    std::string s;
    std::vector<Json> vtItens;
    std::vector<std::pair<std::string, Json>> vtCampos;

    const Json& operator[](const std::string& sChave) const {
        for (const auto& c : vtCampos) {
            if (c.first == sChave) return c.second;
        }
        static const Json kFalta;
        ADD_FAILURE() << "no key " << sChave;
        return kFalta;
    }
    bool Tem(const std::string& sChave) const {
        for (const auto& c : vtCampos) {
            if (c.first == sChave) return true;
        }
        return false;
    }
    // A number, NaN for null.
    double Num() const { return iTipo == kNumero ? d : kNaN; }
};

class LeitorJson {
  public:
    explicit LeitorJson(const std::string& s) : s_(s) {}
    bool Le(Json& j) {
        if (!Valor(j)) return false;
        Brancos();
        return i_ == s_.size();
    }

  private:
    void Brancos() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    bool Literal(const char* p) {
        const std::string t(p);
        if (s_.compare(i_, t.size(), t) != 0) return false;
        i_ += t.size();
        return true;
    }
    bool Texto(std::string& r) {
        if (s_[i_] != '"') return false;
        for (++i_; i_ < s_.size() && s_[i_] != '"'; ++i_) {
            if (s_[i_] == '\\') {
                ++i_;
                if (i_ >= s_.size()) return false;
                if (s_[i_] == 'u') {
                    r += static_cast<char>(std::stoi(s_.substr(i_ + 1, 4), nullptr, 16));
                    i_ += 4;
                } else {
                    r += s_[i_];
                }
            } else {
                r += s_[i_];
            }
        }
        if (i_ >= s_.size()) return false;
        ++i_;
        return true;
    }
    bool Valor(Json& j) {
        Brancos();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '{') {
            j.iTipo = Json::kObjeto;
            ++i_;
            Brancos();
            if (s_[i_] == '}') return ++i_, true;
            for (;;) {
                Brancos();
                std::string sChave;
                if (!Texto(sChave)) return false;
                Brancos();
                if (s_[i_++] != ':') return false;
                Json v;
                if (!Valor(v)) return false;
                j.vtCampos.emplace_back(sChave, v);
                Brancos();
                if (s_[i_] == ',') {
                    ++i_;
                } else if (s_[i_] == '}') {
                    return ++i_, true;
                } else {
                    return false;
                }
            }
        }
        if (c == '[') {
            j.iTipo = Json::kLista;
            ++i_;
            Brancos();
            if (s_[i_] == ']') return ++i_, true;
            for (;;) {
                Json v;
                if (!Valor(v)) return false;
                j.vtItens.push_back(v);
                Brancos();
                if (s_[i_] == ',') {
                    ++i_;
                } else if (s_[i_] == ']') {
                    return ++i_, true;
                } else {
                    return false;
                }
            }
        }
        if (c == '"') {
            j.iTipo = Json::kTexto;
            return Texto(j.s);
        }
        if (Literal("null")) return j.iTipo = Json::kNulo, true;
        if (Literal("true")) return j.iTipo = Json::kBool, j.d = 1, true;
        if (Literal("false")) return j.iTipo = Json::kBool, j.d = 0, true;
        size_t n = 0;
        j.iTipo = Json::kNumero;
        j.d = std::stod(s_.substr(i_), &n);
        i_ += n;
        return n > 0;
    }
    const std::string& s_;
    size_t i_ = 0;
};

Json LeJson(const fs::path& p) {
    Json j;
    const std::string s = LeArquivo(p);
    EXPECT_TRUE(LeitorJson(s).Le(j)) << p << ":\n" << s;
    return j;
}

// ---- The figures, recomputed from a trace ----

struct Quadro {
    long iDifInst, iPosY, iPosYCarga, iForcaSusp, iTipoSusp, cor;
};

std::vector<Quadro> LeTraco(const fs::path& p) {
    const auto vtLinhas = Divide(LeArquivo(p), '\n');
    std::vector<Quadro> v;
    if (vtLinhas.empty()) return v;
    const auto vtCab = Divide(vtLinhas[0], ',');
    auto Col = [&](const char* n) {
        for (size_t i = 0; i < vtCab.size(); ++i) {
            if (vtCab[i] == n) return i;
        }
        ADD_FAILURE() << "no column " << n;
        return size_t{0};
    };
    const size_t cDif = Col("iDifInst"), cW = Col("iPosY"), cY = Col("iPosYCarga"),
                 cF = Col("iForcaSusp"), cT = Col("iTipoSusp"), cCor = Col("cor");
    for (size_t i = 1; i < vtLinhas.size(); ++i) {
        const auto c = Divide(vtLinhas[i], ',');
        v.push_back({std::stol(c[cDif]), std::stol(c[cW]), std::stol(c[cY]), std::stol(c[cF]),
                     std::stol(c[cT]), std::stol(c[cCor])});
    }
    return v;
}

// The README's figures, by key, of the frames k with iTipoSusp = iModelo:
//   t_k = iDifInst_k / 1000, v_k = (y_k - y_{k-1}) / t_k from frame 2, a_k = (v_k - v_{k-1}) / t_k
//   from frame 3 (y the load's row, and the same for the wheel's row w), over the whole run;
//   RMS and peak |a| over the model's frames from frame 3 on; the load row's RMS about its mean;
//   transmissibility = load RMS a / wheel RMS a; travel d = w - y - 58 (RMS about 0, min, max);
//   stop frames = cor 1; stop hits = frames with cor 1 whose previous frame has not; effort =
//   RMS of iForcaSusp - 2000 over fuzzy frames. Undefined (no sample, zero divisor): NaN.
std::map<std::string, double> Recalcula(const std::vector<Quadro>& q, int iModelo) {
    double dQuadroS = 0, dSeg = 0;
    double dSqC = 0, dPicoC = 0, dSqR = 0, dPicoR = 0;
    long nA = 0;
    std::vector<double> vtY;
    double dSqD = 0;
    long dMin = 0, dMax = 0;
    long nBat = 0, nHits = 0;
    double dSqF = 0;
    long nF = 0;
    double vCAnt = 0, vRAnt = 0;
    for (size_t k = 0; k < q.size(); ++k) {
        const double t = q[k].iDifInst / 1000.0;
        double vC = 0, vR = 0;
        if (k >= 1) {
            vC = (q[k].iPosYCarga - q[k - 1].iPosYCarga) / t;
            vR = (q[k].iPosY - q[k - 1].iPosY) / t;
        }
        const bool bModelo = q[k].iTipoSusp == iModelo;
        if (k >= 2 && bModelo) {
            const double aC = (vC - vCAnt) / t, aR = (vR - vRAnt) / t;
            dSqC += aC * aC;
            dSqR += aR * aR;
            dPicoC = std::max(dPicoC, std::fabs(aC));
            dPicoR = std::max(dPicoR, std::fabs(aR));
            ++nA;
        }
        vCAnt = vC;
        vRAnt = vR;
        if (!bModelo) continue;
        ++dQuadroS;
        dSeg += t;
        vtY.push_back(static_cast<double>(q[k].iPosYCarga));
        const long d = q[k].iPosY - q[k].iPosYCarga - 58;
        if (vtY.size() == 1 || d < dMin) dMin = d;
        if (vtY.size() == 1 || d > dMax) dMax = d;
        dSqD += static_cast<double>(d) * d;
        if (q[k].cor == 1) {
            ++nBat;
            if (k == 0 || q[k - 1].cor != 1) ++nHits;
        }
        if (q[k].iTipoSusp == 0) {
            dSqF += static_cast<double>(q[k].iForcaSusp - 2000) * (q[k].iForcaSusp - 2000);
            ++nF;
        }
    }
    std::map<std::string, double> f;
    const double n = static_cast<double>(vtY.size());
    double dMedia = 0;
    for (double y : vtY) dMedia += y;
    dMedia /= n;
    double dVar = 0;
    for (double y : vtY) dVar += (y - dMedia) * (y - dMedia);
    f["frames"] = dQuadroS;
    f["seconds"] = dSeg;
    f["load_accel_rms"] = nA ? std::sqrt(dSqC / nA) : kNaN;
    f["load_accel_peak"] = nA ? dPicoC : kNaN;
    f["wheel_accel_rms"] = nA ? std::sqrt(dSqR / nA) : kNaN;
    f["wheel_accel_peak"] = nA ? dPicoR : kNaN;
    f["load_row_rms"] = std::sqrt(dVar / n);
    f["transmissibility"] = nA && dSqR > 0 ? std::sqrt(dSqC / nA) / std::sqrt(dSqR / nA) : kNaN;
    f["travel_rms"] = std::sqrt(dSqD / n);
    f["travel_min"] = static_cast<double>(dMin);
    f["travel_max"] = static_cast<double>(dMax);
    f["stop_frames"] = static_cast<double>(nBat);
    f["stop_hits"] = static_cast<double>(nHits);
    f["effort_rms"] = nF ? std::sqrt(dSqF / static_cast<double>(nF)) : kNaN;
    return f;
}

// Every recomputed figure against a JSON object of figures: equal up to the rounding of a
// different order of summation, and undefined exactly where the recomputation is.
void ConfereFiguras(const std::map<std::string, double>& tEsperado, const Json& j,
                    const std::string& sOnde) {
    ASSERT_EQ(j.iTipo, Json::kObjeto) << sOnde;
    EXPECT_EQ(j.vtCampos.size(), tEsperado.size()) << sOnde;
    for (const auto& [sChave, dEsp] : tEsperado) {
        const double d = j[sChave].Num();
        if (std::isnan(dEsp)) {
            EXPECT_EQ(j[sChave].iTipo, Json::kNulo) << sOnde << " " << sChave << " = " << d;
        } else {
            EXPECT_NEAR(d, dEsp, 1e-9 * std::max(1.0, std::fabs(dEsp))) << sOnde << " " << sChave;
        }
    }
}

std::string Junta(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& a : v) s += " '" + a + "'";
    return s;
}

// ---- The batch run is the headless run ----

struct CasoLote {
    const char* pvtcNome;
    std::vector<std::string> vtOpcoes;
};

void PrintTo(const CasoLote& c, std::ostream* os) {
    *os << c.pvtcNome;
}

class LoteIgualHeadless : public ::testing::TestWithParam<CasoLote> {};

// 100,000 frames: the ground wraps its ring hundreds of times, iInstante wraps at 3200, the
// clock crosses thousands of seconds and both stops are hit.
TEST_P(LoteIgualHeadless, TraceAndReportFieldForField) {
    Diretorio d;
    d.ComSprites();
    EscreveArquivo(d.Caminho() / "roteiro.txt", kRoteiroLivre);
    EscreveArquivo(d.Caminho() / "outra.regras", std::string(kTabelaOutra) + "25 14\n");
    const std::string sOpcoes = Junta(GetParam().vtOpcoes) + " --frames 100000";
    const Saida h =
        Executa(d, "--headless --keys roteiro.txt --trace h.csv --report h.json" + sOpcoes);
    ASSERT_EQ(h.iStatus, 0) << h.sErro;
    const Saida b = Executa(d, "--batch --trace b.csv --report b.json" + sOpcoes);
    ASSERT_EQ(b.iStatus, 0) << b.sErro;
    EXPECT_EQ(b.sSaida, "");

    const auto vtH = Divide(LeArquivo(d.Caminho() / "h.csv"), '\n');
    const auto vtB = Divide(LeArquivo(d.Caminho() / "b.csv"), '\n');
    ASSERT_EQ(vtH.size(), 100001u);
    ASSERT_EQ(vtB.size(), vtH.size());
    for (size_t i = 0; i < vtH.size(); ++i) {
        if (vtB[i] == vtH[i]) continue;
        // Name the first field that differs.
        const auto vtCab = Divide(vtH[0], ',');
        const auto a = Divide(vtH[i], ','), c = Divide(vtB[i], ',');
        for (size_t k = 0; k < a.size() && k < c.size(); ++k) {
            EXPECT_EQ(c[k], a[k]) << "frame " << i << " field " << vtCab[k];
        }
        FAIL() << "first difference at trace line " << i;
    }
    EXPECT_EQ(LeArquivo(d.Caminho() / "b.json"), LeArquivo(d.Caminho() / "h.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Opcoes, LoteIgualHeadless,
    ::testing::Values(CasoLote{"Padrao", {}},
                      CasoLote{"SementeVelocidade", {"--seed", "7", "--speed", "3"}},
                      CasoLote{"ChaoPlano", {"--flat", "--ground", "20,15", "--seed", "42"}},
                      CasoLote{"Regras", {"--rules", "outra.regras", "--seed", "123456789"}},
                      CasoLote{"Convencional", {"--conventional", "--seed", "3"}},
                      CasoLote{"ConvencionalRapido",
                               {"--conventional", "--speed", "1", "--ground", "1,40"}},
                      CasoLote{"LentoDegrausAltos",
                               {"--speed", "500", "--ground", "5,101", "--seed", "4294967295"}}),
    [](const auto& i) { return std::string(i.param.pvtcNome); });

// ---- Every figure from the trace ----

struct CasoFiguras {
    const char* pvtcNome;
    std::vector<std::string> vtOpcoes;
    const char* pvtcRoteiro;
    int32_t lQuadros;
};

void PrintTo(const CasoFiguras& c, std::ostream* os) {
    *os << c.pvtcNome;
}

class FigurasDoTraco : public ::testing::TestWithParam<CasoFiguras> {};

// --report of a headless run and of the batch run against the figures recomputed from the
// headless trace, split by model.
TEST_P(FigurasDoTraco, ReportEqualsRecomputation) {
    const CasoFiguras& c = GetParam();
    Diretorio d;
    d.ComSprites();
    EscreveArquivo(d.Caminho() / "roteiro.txt", c.pvtcRoteiro);
    EscreveArquivo(d.Caminho() / "outra.regras", std::string(kTabelaOutra) + "33 17\n");
    const std::string sOpcoes = Junta(c.vtOpcoes) + " --frames " + std::to_string(c.lQuadros);
    const Saida h =
        Executa(d, "--headless --keys roteiro.txt --trace h.csv --report h.json" + sOpcoes);
    ASSERT_EQ(h.iStatus, 0) << h.sErro;
    const std::vector<Quadro> q = LeTraco(d.Caminho() / "h.csv");
    ASSERT_EQ(q.size(), static_cast<size_t>(c.lQuadros));

    std::vector<fs::path> vtRelatorios{d.Caminho() / "h.json"};
    if (std::string(c.pvtcRoteiro) == kRoteiroLivre) {
        const Saida b = Executa(d, "--batch --report b.json" + sOpcoes);
        ASSERT_EQ(b.iStatus, 0) << b.sErro;
        vtRelatorios.push_back(d.Caminho() / "b.json");
    }
    for (const fs::path& p : vtRelatorios) {
        const Json j = LeJson(p);
        EXPECT_EQ(j["frames"].Num(), c.lQuadros);
        double dSeg = 0;
        for (const Quadro& f : q) dSeg += f.iDifInst / 1000.0;
        EXPECT_NEAR(j["seconds"].Num(), dSeg, 1e-9 * dSeg);
        int iModelos = 0;
        for (int iModelo = 0; iModelo < 2; ++iModelo) {
            const char* pvtcModelo = iModelo == 0 ? "fuzzy" : "conventional";
            const auto tEsp = Recalcula(q, iModelo);
            if (tEsp.at("frames") == 0) {
                EXPECT_FALSE(j["models"].Tem(pvtcModelo)) << p;
                continue;
            }
            ++iModelos;
            ConfereFiguras(tEsp, j["models"][pvtcModelo], p.filename().string() + " " + pvtcModelo);
        }
        EXPECT_EQ(static_cast<int>(j["models"].vtCampos.size()), iModelos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rodadas, FigurasDoTraco,
    ::testing::Values(
        CasoFiguras{"Padrao", {}, kRoteiroLivre, 20000},
        CasoFiguras{"SementeChao",
                    {"--seed", "5", "--speed", "4", "--ground", "30,20"},
                    kRoteiroLivre,
                    20000},
        CasoFiguras{"Regras", {"--rules", "outra.regras", "--seed", "77"}, kRoteiroLivre, 20000},
        CasoFiguras{"Convencional",
                    {"--conventional", "--seed", "9", "--speed", "17"},
                    kRoteiroLivre,
                    20000},
        // Flat from the start: the wheel settles and stops moving, the load coasts to rest.
        CasoFiguras{"Plano", {"--flat", "--ground", "7,3"}, kRoteiroLivre, 3000},
        // The model switched three times while running: every figure split by model, a stop
        // run may cross a switch, and velocities carry over it.
        CasoFiguras{"TrocaDeModelo",
                    {"--seed", "11", "--speed", "2"},
                    "0 p\n150 t\n900 t\n1400 t\n2600 t\n99999999 p\n",
                    4000},
        // Started conventional, switched to fuzzy, and a rule changed on the way.
        CasoFiguras{"ConvencionalDepoisFuzzy",
                    {"--conventional", "--ground", "15,25"},
                    "0 p\n700 t\n1200 az,pp,mma\\n\n99999999 p\n",
                    3000},
        // Two frames: no acceleration sample, every acceleration figure undefined.
        CasoFiguras{"DoisQuadros", {}, kRoteiroLivre, 2}),
    [](const auto& i) { return std::string(i.param.pvtcNome); });

// `susp compare --json` on one ground and on three: each seed's figures are those of the
// equivalent headless run, for the built-in table, a rules file (whose own ground line is not
// used) and the conventional model.
TEST(CompareFiguras, EachSeedEqualsTheHeadlessRun) {
    Diretorio d;
    d.ComSprites();
    EscreveArquivo(d.Caminho() / "roteiro.txt", kRoteiroLivre);
    // The compared file carries ground parameters of its own; the headless equivalent carries
    // the ground of the options.
    EscreveArquivo(d.Caminho() / "outra.regras", std::string(kTabelaOutra) + "5 40\n");
    EscreveArquivo(d.Caminho() / "mesma.regras", std::string(kTabelaOutra) + "45 12\n");
    const std::string sChao = " --speed 6 --ground 45,12";
    const Saida s = Executa(d, "compare --seeds 3-5 --frames 8000 --json c.json" + sChao +
                                   " default outra.regras conventional");
    ASSERT_EQ(s.iStatus, 0) << s.sErro;
    const Json j = LeJson(d.Caminho() / "c.json");
    ASSERT_EQ(j["configs"].vtItens.size(), 3u);
    const char* kEquivalente[3] = {"", " --rules mesma.regras", " --conventional"};
    for (size_t c = 0; c < 3; ++c) {
        const Json& tConfig = j["configs"].vtItens[c];
        EXPECT_EQ(tConfig["model"].s, c == 2 ? "conventional" : "fuzzy");
        ASSERT_EQ(tConfig["per_seed"].vtItens.size(), 3u);
        for (int iSemente = 3; iSemente <= 5; ++iSemente) {
            const Saida h =
                Executa(d, "--headless --keys roteiro.txt --trace h.csv --frames 8000" + sChao +
                               " --seed " + std::to_string(iSemente) + kEquivalente[c]);
            ASSERT_EQ(h.iStatus, 0) << h.sErro;
            const Json& tSemente = tConfig["per_seed"].vtItens[static_cast<size_t>(iSemente - 3)];
            EXPECT_EQ(tSemente["seed"].Num(), iSemente);
            ConfereFiguras(Recalcula(LeTraco(d.Caminho() / "h.csv"), c == 2 ? 1 : 0),
                           tSemente["figures"],
                           tConfig["config"].s + " seed " + std::to_string(iSemente));
        }
    }
    // On one ground the mean is that ground's figures.
    const Saida s1 =
        Executa(d, "compare --seed 4 --frames 8000 --json u.json" + sChao + " outra.regras");
    ASSERT_EQ(s1.iStatus, 0) << s1.sErro;
    const Json u = LeJson(d.Caminho() / "u.json");
    const Saida h = Executa(d, "--headless --keys roteiro.txt --trace h.csv --frames 8000" + sChao +
                                   " --seed 4 --rules mesma.regras");
    ASSERT_EQ(h.iStatus, 0) << h.sErro;
    ConfereFiguras(Recalcula(LeTraco(d.Caminho() / "h.csv"), 0), u["configs"].vtItens[0]["mean"],
                   "one seed");
    EXPECT_FALSE(u["configs"].vtItens[0].Tem("spread"));
}

// ---- The comparison's table, files and parallel work ----

// The table's rows from its heading on, cut into cells at runs of two or more blanks; with
// each cell the column just past its last character that is not a mark.
struct CELULA {
    std::string s;
    size_t iFim;
};
std::vector<std::vector<CELULA>> Tabela(const std::string& sSaida) {
    std::vector<std::vector<CELULA>> v;
    bool bCorpo = false;
    for (const std::string& sLinha : Divide(sSaida, '\n')) {
        if (sLinha.rfind("config ", 0) == 0) bCorpo = true;
        if (!bCorpo) continue;
        std::vector<CELULA> vtCel;
        size_t i = 0;
        while (i < sLinha.size()) {
            while (i < sLinha.size() && sLinha[i] == ' ') ++i;
            const size_t iIni = i;
            while (i < sLinha.size() &&
                   !(sLinha[i] == ' ' && (i + 1 == sLinha.size() || sLinha[i + 1] == ' '))) {
                ++i;
            }
            if (i > iIni) {
                const std::string sCel = sLinha.substr(iIni, i - iIni);
                vtCel.push_back({sCel, i - (sCel.back() == '*' ? 1 : 0)});
            }
        }
        v.push_back(vtCel);
    }
    return v;
}

class CompareTabela : public ::testing::Test {
  protected:
    void SetUp() override {
        d_.ComSprites();
        EscreveArquivo(d_.Caminho() / "outra.regras", std::string(kTabelaOutra) + "60 10\n");
    }
    Diretorio d_;
};

// The mark sits on the least mean of each ranked column (all of them on a tie) and nowhere
// else; the columns are aligned: every row has its cells at the same places.
TEST_F(CompareTabela, BestOfEachColumnMarked) {
    const Saida s = Executa(d_,
                            "compare --wide --seeds 1-3 --frames 6000 --json c.json default "
                            "outra.regras conventional default");
    ASSERT_EQ(s.iStatus, 0) << s.sErro;
    const Json j = LeJson(d_.Caminho() / "c.json");
    const auto t = Tabela(s.sSaida);
    ASSERT_EQ(t.size(), 5u) << s.sSaida;  // heading and four configs
    const auto& vtTitulo = t[0];
    const std::vector<std::string> kChaves{
        "frames",          "seconds",          "load_accel_rms", "load_accel_peak",
        "wheel_accel_rms", "wheel_accel_peak", "load_row_rms",   "transmissibility",
        "travel_rms",      "travel_min",       "travel_max",     "stop_frames",
        "stop_hits",       "effort_rms"};
    const std::vector<bool> kRanqueado{false, false, true,  true,  false, false, true,
                                       true,  true,  false, false, true,  true,  true};
    ASSERT_EQ(vtTitulo.size(), kChaves.size() + 1) << s.sSaida;
    int iMarcas = 0;
    for (size_t k = 0; k < kChaves.size(); ++k) {
        double dMenor = std::numeric_limits<double>::infinity();
        for (const Json& c : j["configs"].vtItens) {
            const double v = c["mean"][kChaves[k]].Num();
            if (!std::isnan(v)) dMenor = std::min(dMenor, v);
        }
        for (size_t r = 0; r < 4; ++r) {
            const Json& c = j["configs"].vtItens[r];
            ASSERT_EQ(t[r + 1].size(), kChaves.size() + 1) << s.sSaida;
            const std::string& sCel = t[r + 1][k + 1].s;
            const bool bMarcada = sCel.back() == '*';
            const bool bMelhor = kRanqueado[k] && c["mean"][kChaves[k]].Num() == dMenor;
            EXPECT_EQ(bMarcada, bMelhor) << kChaves[k] << " row " << r << ": " << sCel;
            bool bNaLista = false;
            for (const Json& b : c["best"].vtItens) bNaLista |= b.s == kChaves[k];
            EXPECT_EQ(bNaLista, bMelhor) << kChaves[k] << " row " << r;
            iMarcas += bMarcada;
        }
    }
    EXPECT_GT(iMarcas, 0);
    // The same table twice ("default" given twice): both rows carry the same cells and marks.
    for (size_t k = 0; k < t[1].size(); ++k) EXPECT_EQ(t[1][k].s, t[4][k].s);
    // The conventional model never has the least stop frames against a working table, and has
    // no effort figure.
    EXPECT_NE(t[3][12].s.back(), '*');
    EXPECT_EQ(t[3][14].s, "-");

    // Alignment: every figure cell ends at the same column as its heading.
    for (size_t r = 1; r < t.size(); ++r) {
        for (size_t k = 1; k < t[r].size(); ++k) {
            EXPECT_EQ(t[r][k].iFim, t[0][k].iFim) << "row " << r << " column " << k;
        }
        EXPECT_EQ(t[r][0].s, j["configs"].vtItens[r - 1]["config"].s);
    }
}

// The mean and the spread of each figure are the mean and the sample standard deviation of the
// per-seed figures, and each seed's figures are those of a one-seed comparison.
TEST_F(CompareTabela, SeedsMeanAndSpread) {
    const Saida s = Executa(d_,
                            "compare --seeds 10-14 --frames 4000 --speed 7 --json c.json "
                            "--csv c.csv outra.regras conventional");
    ASSERT_EQ(s.iStatus, 0) << s.sErro;
    const Json j = LeJson(d_.Caminho() / "c.json");
    ASSERT_EQ(j["seeds"].vtItens.size(), 5u);
    for (const Json& c : j["configs"].vtItens) {
        const auto& vtSem = c["per_seed"].vtItens;
        ASSERT_EQ(vtSem.size(), 5u);
        for (const auto& [sChave, tMedia] : c["mean"].vtCampos) {
            double dSoma = 0;
            bool bIndef = false;
            for (const Json& x : vtSem) {
                bIndef |= std::isnan(x["figures"][sChave].Num());
                dSoma += x["figures"][sChave].Num();
            }
            if (bIndef) {
                EXPECT_EQ(tMedia.iTipo, Json::kNulo) << sChave;
                EXPECT_EQ(c["spread"][sChave].iTipo, Json::kNulo) << sChave;
                continue;
            }
            const double dMedia = dSoma / 5;
            double dQuad = 0;
            for (const Json& x : vtSem) {
                dQuad +=
                    (x["figures"][sChave].Num() - dMedia) * (x["figures"][sChave].Num() - dMedia);
            }
            EXPECT_NEAR(tMedia.Num(), dMedia, 1e-12 * std::max(1.0, std::fabs(dMedia))) << sChave;
            EXPECT_NEAR(c["spread"][sChave].Num(), std::sqrt(dQuad / 4),
                        1e-9 * std::max(1.0, dMedia))
                << sChave;
        }
        // Frames and seconds do not depend on the ground: exactly the same on every seed.
        EXPECT_EQ(c["mean"]["frames"].Num(), 4000);
        EXPECT_EQ(c["spread"]["frames"].Num(), 0);
        EXPECT_EQ(c["spread"]["seconds"].Num(), 0);
        EXPECT_EQ(c["mean"]["seconds"].Num(), vtSem[0]["figures"]["seconds"].Num());
    }
    // A spread that is not 0 shows in the table as "+-".
    EXPECT_NE(s.sSaida.find("+-"), std::string::npos);
    // Seed 12 alone gives the third seed's figures.
    const Saida u =
        Executa(d_, "compare --seed 12 --frames 4000 --speed 7 --json u.json outra.regras");
    ASSERT_EQ(u.iStatus, 0) << u.sErro;
    const Json ju = LeJson(d_.Caminho() / "u.json");
    for (const auto& [sChave, tValor] : ju["configs"].vtItens[0]["mean"].vtCampos) {
        const Json& x = j["configs"].vtItens[0]["per_seed"].vtItens[2]["figures"][sChave];
        EXPECT_EQ(tValor.iTipo, x.iTipo) << sChave;
        if (x.iTipo == Json::kNumero) {
            EXPECT_EQ(tValor.Num(), x.Num()) << sChave;
        }
    }

    // The CSV holds the same numbers: a row per config, the means, then the spreads.
    const auto vtCsv = Divide(LeArquivo(d_.Caminho() / "c.csv"), '\n');
    ASSERT_EQ(vtCsv.size(), 3u);
    const auto vtCab = Divide(vtCsv[0], ',');
    for (size_t r = 0; r < 2; ++r) {
        const auto vtCel = Divide(vtCsv[r + 1] + ",", ',');  // keep a last empty cell
        const Json& c = j["configs"].vtItens[r];
        EXPECT_EQ(vtCel[0], c["config"].s);
        EXPECT_EQ(vtCel[1], c["model"].s);
        EXPECT_EQ(vtCel[2], "10-14");
        for (size_t k = 3; k < vtCab.size(); ++k) {
            std::string sChave = vtCab[k];
            const bool bDesvio = sChave.size() > 7 && sChave.substr(sChave.size() - 7) == "_spread";
            if (bDesvio) sChave.resize(sChave.size() - 7);
            const Json& x = c[bDesvio ? "spread" : "mean"][sChave];
            if (x.iTipo == Json::kNulo) {
                EXPECT_EQ(vtCel[k], "") << vtCab[k];
            } else {
                EXPECT_EQ(std::stod(vtCel[k]), x.Num()) << vtCab[k];
            }
        }
    }
}

// Without --wide the table keeps within 100 characters a line: its columns are the figures
// taken in the order aC rms, transm, curso rms, batente, batidas, esforco, yC rms, aC pico,
// curso min, curso max, aP rms, aP pico, quadros, s for as long as they fit, each as --wide
// shows it, and the lines above the table name the others.
TEST_F(CompareTabela, NarrowTableByDefaultEveryColumnWithWide) {
    const std::vector<std::string> kOrdem = {
        "aC rms",  "transm",    "curso rms", "batente", "batidas", "esforco", "yC rms",
        "aC pico", "curso min", "curso max", "aP rms",  "aP pico", "quadros", "s"};
    EscreveArquivo(d_.Caminho() / "um-nome-de-arquivo-bem-comprido.regras",
                   std::string(kTabelaOutra) + "60 10\n");
    for (const std::string sArgs :
         {"--frames 600 default conventional", "--seeds 1-8 --frames 600 default outra.regras",
          "--seeds 1-8 --frames 600 default um-nome-de-arquivo-bem-comprido.regras conventional"}) {
        SCOPED_TRACE(sArgs);
        const Saida e = Executa(d_, "compare " + sArgs);
        const Saida l = Executa(d_, "compare --wide " + sArgs);
        ASSERT_EQ(e.iStatus, 0) << e.sErro;
        ASSERT_EQ(l.iStatus, 0) << l.sErro;
        for (const std::string& sLinha : Divide(e.sSaida, '\n')) {
            EXPECT_LE(sLinha.size(), 100u) << sLinha;
        }
        const auto te = Tabela(e.sSaida), tl = Tabela(l.sSaida);
        ASSERT_EQ(tl[0].size(), 15u);
        ASSERT_EQ(te.size(), tl.size());
        // The columns shown: the first n of the order, at their places in the wide table.
        std::vector<std::string> vtMostradas;
        size_t iAnterior = 0;
        for (size_t k = 1; k < te[0].size(); ++k) {
            size_t kl = 1;
            while (kl < tl[0].size() && tl[0][kl].s != te[0][k].s) ++kl;
            ASSERT_LT(kl, tl[0].size()) << te[0][k].s;
            EXPECT_GT(kl, iAnterior);
            iAnterior = kl;
            vtMostradas.push_back(te[0][k].s);
            for (size_t r = 1; r < te.size(); ++r) EXPECT_EQ(te[r][k].s, tl[r][kl].s);
        }
        const size_t n = vtMostradas.size();
        ASSERT_GE(n, 1u);
        std::set<std::string> vtEsperadas(kOrdem.begin(), kOrdem.begin() + n);
        EXPECT_EQ(std::set<std::string>(vtMostradas.begin(), vtMostradas.end()), vtEsperadas);
        // The line (or lines) above the table name every other column, in the table's order.
        const size_t iIni = e.sSaida.find("--wide mostra tambem: ");
        ASSERT_EQ(iIni == std::string::npos, n == 14u) << e.sSaida;
        if (n < 14) {
            std::string sFora;
            for (size_t k = 1; k < tl[0].size(); ++k) {
                if (!vtEsperadas.count(tl[0][k].s))
                    sFora += (sFora.empty() ? "" : ", ") + tl[0][k].s;
            }
            std::string sLido = e.sSaida.substr(iIni + 22, e.sSaida.find("\nconfig ") - iIni - 22);
            for (size_t i; (i = sLido.find(",\n  ")) != std::string::npos;)
                sLido.replace(i, 4, ", ");
            EXPECT_EQ(sLido, sFora);
        }
    }
    // The wide table is the one of before: wider than 100 here.
    EXPECT_GT(
        Divide(Executa(d_, "compare --wide --seeds 1-8 --frames 600 default conventional").sSaida,
               '\n')[3]
            .size(),
        100u);
}

// A range of one seed, A-A, is the ground of seed A, as --seed A gives it: one row per config,
// no spread, the same table and files, at either end of the seeds and between.
TEST_F(CompareTabela, RangeOfOneSeedIsThatSeed) {
    for (const std::string sSemente : {"4", "0", "4294967295"}) {
        SCOPED_TRACE(sSemente);
        const std::string sResto = " --frames 400 default conventional";
        const Saida a = Executa(d_, "compare --seeds " + sSemente + "-" + sSemente +
                                        " --json a.json --csv a.csv" + sResto);
        const Saida b =
            Executa(d_, "compare --seed " + sSemente + " --json b.json --csv b.csv" + sResto);
        ASSERT_EQ(a.iStatus, 0) << a.sErro;
        ASSERT_EQ(b.iStatus, 0) << b.sErro;
        EXPECT_EQ(Tabela(a.sSaida).size(), 3u) << a.sSaida;  // heading and two configs
        EXPECT_NE(a.sSaida.find("semente " + sSemente + ";"), std::string::npos) << a.sSaida;
        EXPECT_EQ(a.sSaida.find("+-"), std::string::npos) << a.sSaida;
        EXPECT_EQ(a.sSaida, b.sSaida);
        EXPECT_EQ(LeArquivo(d_.Caminho() / "a.csv"), LeArquivo(d_.Caminho() / "b.csv"));
        EXPECT_EQ(LeArquivo(d_.Caminho() / "a.json"), LeArquivo(d_.Caminho() / "b.json"));
        const Json j = LeJson(d_.Caminho() / "a.json");
        ASSERT_EQ(j["seeds"].vtItens.size(), 1u);
        EXPECT_EQ(j["seeds"].vtItens[0].Num(), std::stod(sSemente));
    }
}

// A config whose file name is not UTF-8 (Latin-1 here) keeps its bytes in the table and the
// CSV, and is written in the JSON with U+FFFD for each byte that is not UTF-8, so that the JSON
// stays valid.
TEST_F(CompareTabela, NamesThatAreNotUtf8) {
    const std::string sNome = "r\xE9gras.txt";
    EscreveArquivo(d_.Caminho() / sNome, std::string(kTabelaOutra) + "60 10\n");
    const Saida s =
        Executa(d_, "compare --frames 300 --json c.json --csv c.csv default '" + sNome + "'");
    ASSERT_EQ(s.iStatus, 0) << s.sErro;
    EXPECT_NE(s.sSaida.find(sNome), std::string::npos);
    EXPECT_NE(LeArquivo(d_.Caminho() / "c.csv").find("\n" + sNome + ",fuzzy,1,"),
              std::string::npos);
    const std::string sJson = LeArquivo(d_.Caminho() / "c.json");
    EXPECT_EQ(sJson.find(sNome), std::string::npos);
    EXPECT_NE(sJson.find("\"config\": \"r\xEF\xBF\xBDgras.txt\""), std::string::npos) << sJson;
    const Json j = LeJson(d_.Caminho() / "c.json");
    ASSERT_EQ(j["configs"].vtItens.size(), 2u);
}

// The work is cut into runs before any thread starts: one thread or eight, the same bytes.
TEST_F(CompareTabela, SameOutputWhateverJobs) {
    std::string vtSaida[2], vtCsv[2], vtJson[2];
    const char* kJobs[2] = {"1", "8"};
    for (int i = 0; i < 2; ++i) {
        const Saida s = Executa(d_, std::string("compare --jobs ") + kJobs[i] +
                                        " --seeds 1-7 --frames 3000 --ground 25,12 --csv c.csv "
                                        "--json c.json default outra.regras conventional");
        ASSERT_EQ(s.iStatus, 0) << s.sErro;
        EXPECT_EQ(s.sErro, "");  // no progress line when stderr is not a terminal
        vtSaida[i] = s.sSaida;
        vtCsv[i] = LeArquivo(d_.Caminho() / "c.csv");
        vtJson[i] = LeArquivo(d_.Caminho() / "c.json");
    }
    EXPECT_FALSE(vtSaida[0].empty());
    EXPECT_EQ(vtSaida[0], vtSaida[1]);
    EXPECT_EQ(vtCsv[0], vtCsv[1]);
    EXPECT_EQ(vtJson[0], vtJson[1]);
}

// Bad command lines and inputs: a message, the status, no table and no output file.
TEST_F(CompareTabela, Errors) {
    fs::create_directory(d_.Caminho() / "pasta");
    EscreveArquivo(d_.Caminho() / "curta.regras", "0 2 2\n");
    struct Caso {
        const char* pvtcArgs;
        int iStatus;
        const char* pvtcMensagem;
    } kCasos[] = {
        {"compare --bogus default", 2, "susp: compare: opcao invalida: --bogus"},
        {"compare", 2, "falta CONFIG"},
        {"compare --frames 0 default", 2, "--frames"},
        {"compare --frames default", 2, "--frames"},
        {"compare --seeds 5-2 default", 2, "--seeds"},
        {"compare --seeds x default", 2, "--seeds"},
        {"compare --jobs 4097 default", 2, "--jobs"},
        {"compare --seed 3 --seeds 1-2 default", 2, "--seed e --seeds"},
        {"compare --rules outra.regras default", 2, "--rules nao vale aqui"},
        {"compare --conventional default", 2, "--conventional nao vale aqui"},
        {"compare --speed 501 default", 2, "--speed"},
        {"compare --ground 3 default", 2, "--ground"},
        {"compare default nada.regras", 2,
         "susp: Erro lendo arquivo 'nada.regras': No such file or directory"},
        {"compare curta.regras", 2, "susp: Erro lendo arquivo 'curta.regras': formato invalido"},
        {"compare --csv nao/existe/c.csv --json c.json default", 2,
         "susp: nao/existe/c.csv: No such file or directory"},
        {"compare --json pasta default --csv c.csv", 2, "susp: pasta: Is a directory"},
        {"compare --shard 0/3 --part p.part default", 2, "--shard pede I/N"},
        {"compare --shard 4/3 --part p.part default", 2, "--shard pede I/N"},
        {"compare --shard 1-3 --part p.part default", 2, "--shard pede I/N"},
        {"compare --shard 1/3 default", 2, "--shard pede --part"},
        {"compare --part p.part default", 2, "--part pede --shard"},
        {"compare --shard 1/3 --part nao/existe/p.part default", 2,
         "susp: nao/existe/p.part: No such file or directory"},
    };
    for (const Caso& c : kCasos) {
        const Saida s = Executa(d_, c.pvtcArgs);
        EXPECT_EQ(s.iStatus, c.iStatus) << c.pvtcArgs;
        EXPECT_NE(s.sErro.find(c.pvtcMensagem), std::string::npos) << c.pvtcArgs << "\n" << s.sErro;
        EXPECT_EQ(s.sSaida, "") << c.pvtcArgs;
        EXPECT_FALSE(fs::exists(d_.Caminho() / "c.csv")) << c.pvtcArgs;
        EXPECT_FALSE(fs::exists(d_.Caminho() / "c.json")) << c.pvtcArgs;
    }
    // Usage errors point to the help.
    EXPECT_EQ(Executa(d_, "compare --bogus default").sErro,
              "susp: compare: opcao invalida: --bogus\nsusp compare --help\n");
    // A refused command leaves an existing output as it was.
    EscreveArquivo(d_.Caminho() / "velho.json", "antes\n");
    EXPECT_EQ(Executa(d_, "compare --json velho.json default nada.regras").iStatus, 2);
    EXPECT_EQ(LeArquivo(d_.Caminho() / "velho.json"), "antes\n");
    // An existing output that cannot be written is refused before the work, and kept as it was.
    EscreveArquivo(d_.Caminho() / "fixo.csv", "antes\n");
    fs::permissions(d_.Caminho() / "fixo.csv", fs::perms::owner_read);
    if (getuid() != 0) {  // root writes anyway
        const Saida s = Executa(d_, "compare --csv fixo.csv default");
        EXPECT_EQ(s.iStatus, 2);
        EXPECT_NE(s.sErro.find("susp: fixo.csv: Permission denied"), std::string::npos) << s.sErro;
        EXPECT_EQ(LeArquivo(d_.Caminho() / "fixo.csv"), "antes\n");
    }
    // A broken wheel sprite in the working directory comes before the data folders: the
    // loader says why, status 1, no files.
    Diretorio v;
    EscreveArquivo(v.Caminho() / "pneu0.bmp", "BM");
    const Saida s = Executa(v, "compare --csv c.csv default");
    EXPECT_EQ(s.iStatus, 1);
    EXPECT_NE(s.sErro.find("pneu0.bmp"), std::string::npos) << s.sErro;
    EXPECT_FALSE(fs::exists(v.Caminho() / "c.csv"));
}

// The help texts name every option and every figure.
TEST(CompareAjuda, NamesEveryOptionAndFigure) {
    Diretorio d;
    const Saida s = Executa(d, "compare --help");
    EXPECT_EQ(s.iStatus, 0);
    for (const char* p :
         {"--frames",      "--seeds",   "--seed",    "--speed",   "--ground", "--flat",
          "--jobs",        "--csv",     "--json",    "--wide",    "default",  "conventional",
          "desvio padrao", "aC rms",    "aC pico",   "aP rms",    "aP pico",  "yC rms",
          "transm",        "curso rms", "curso min", "curso max", "batente",  "batidas",
          "esforco",       "quadros",   "segundos"}) {
        EXPECT_NE(s.sSaida.find(p), std::string::npos) << p;
    }
    const Saida g = Executa(d, "--help");
    EXPECT_EQ(g.iStatus, 0);
    EXPECT_NE(g.sSaida.find("Subcomandos:\n  compare"), std::string::npos) << g.sSaida;
    EXPECT_NE(g.sSaida.find("--report"), std::string::npos);
    const Saida u = Executa(d, "comparar default");
    EXPECT_EQ(u.iStatus, 2);
    EXPECT_NE(u.sErro.find("subcomando desconhecido: comparar"), std::string::npos);
}

}  // namespace

namespace {

// --report is written whole when the run ends: a run that cannot start leaves no file, and an
// output that cannot be written stops the run before it starts.
TEST(Relatorio, WrittenOnlyWhenTheRunEnds) {
    Diretorio v;
    // A sprite of the working directory comes before every data folder, even a broken one.
    EscreveArquivo(v.Caminho() / "pneu0.bmp", "BM");
    for (const char* pvtcModo : {"--batch", "--headless"}) {
        const Saida s = Executa(v, std::string(pvtcModo) + " --frames 10 --report r.json");
        EXPECT_EQ(s.iStatus, 1) << pvtcModo;
        EXPECT_FALSE(fs::exists(v.Caminho() / "r.json")) << pvtcModo;
    }
    Diretorio d;
    d.ComSprites();
    const Saida s = Executa(d, "--batch --frames 10 --report nao/existe.json");
    EXPECT_EQ(s.iStatus, 2);
    EXPECT_NE(s.sErro.find("susp: nao/existe.json: No such file or directory"), std::string::npos)
        << s.sErro;
    const Saida r = Executa(d, "--batch --frames 10 --report r.json");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(LeJson(d.Caminho() / "r.json")["frames"].Num(), 10);
}

}  // namespace
