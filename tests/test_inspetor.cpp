// The inspector against the rules it shows: the controller's inputs and degrees as the
// membership functions give them from the trace's fields, the rolling figures as the ride
// figures of the window's frames, and the picture's map, tint, trail and operating point at the
// pixels the published layout puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analise/figuras.h"
#include "cenario.h"
#include "escala/escala.h"
#include "inspetor/inspetor.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/motor.h"

using cenario::Diretorio;
using cenario::Roda;
using cenario::Rodada;

namespace {

const LEIAUTEINSPETOR& L = tINS_Leiaute;

RODAS Rodas() {
    static IMAGEMGRF* p0 = GRF_LerBMP(SUSP_SPRITES_DIR "/pneu0.bmp");
    static IMAGEMGRF* p1 = GRF_LerBMP(SUSP_SPRITES_DIR "/pneu1.bmp");
    return RODAS{p0, p1};
}

// The run as the test keeps it beside the inspector: every frame's record, and what the
// controller was given and did, checked frame by frame against the membership functions.
struct OLHO {
    std::unique_ptr<INSPETOR> pInspetor = std::make_unique<INSPETOR>();
    std::vector<AMOSTRA> vtAmostras;
    int iErrosGrau = 0, iErrosEntrada = 0, iQuadrosFuzzy = 0;
};

void Olha(void* pCtx, const AMOSTRA& a) {
    OLHO& o = *static_cast<OLHO*>(pCtx);
    INS_Quadro(*o.pInspetor, a);
    const INSPECAO& u = MOT_Inspecao();
    if (a.iTipoSusp == 0) {
        ++o.iQuadrosFuzzy;
        // The input: this frame's wheel acceleration plus the previous frame's load one.
        const float fAnterior = o.vtAmostras.empty() ? 0.0f : o.vtAmostras.back().fAcelFinal;
        const float fEntrada = static_cast<float>(static_cast<double>(a.fAcel) + fAnterior);
        if (u.fEntradaAcel != fEntrada || u.iEntradaPos != a.iPosPneu || u.iForca != a.iForcaSusp) {
            ++o.iErrosEntrada;
        }
        for (int ia = 0; ia < 5; ++ia) {
            for (int ip = 0; ip < 5; ++ip) {
                const float g = std::fmin(vtpSF_Acel[ia](fEntrada), vtpSF_PosPneu[ip](a.iPosPneu));
                if (u.vtfPerts[ia][ip] != g) ++o.iErrosGrau;
            }
        }
    }
    o.vtAmostras.push_back(a);
}

// The frames of the rolling window: the newest ones whose iDifInst add up to at most 10 s.
std::vector<AMOSTRA> Janela(const std::vector<AMOSTRA>& vt) {
    size_t ix = vt.size();
    int iSoma = 0;
    while (ix > 0 && iSoma + vt[ix - 1].iDifInst <= 10000) iSoma += vt[--ix].iDifInst;
    return std::vector<AMOSTRA>(vt.begin() + static_cast<long>(ix), vt.end());
}

bool Iguais(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

TEST(Inspetor, InputsDegreesAndRollingFiguresFollowTheFrames) {
    struct CASO {
        const char* pvtcNome;
        bool bConvencional;
        int32_t lQuadros;
    };
    const CASO kCasos[] = {
        {"fuzzy, longer than the window", false, 420},
        {"conventional, longer than the window", true, 420},
        {"fuzzy, shorter than the window", false, 60},
    };
    for (const CASO& c : kCasos) {
        SCOPED_TRACE(c.pvtcNome);
        CONFIGMOTOR tConfig;
        tConfig.bConvencional = c.bConvencional;
        OLHO o;
        MOT_LigaInspecao(true);
        ASSERT_EQ(MOT_Simula(tConfig, vtiRegras, Rodas(), c.lQuadros, nullptr, {Olha, &o}), 0);
        EXPECT_EQ(o.iErrosEntrada, 0);
        EXPECT_EQ(o.iErrosGrau, 0);
        EXPECT_EQ(o.iQuadrosFuzzy, c.bConvencional ? 0 : c.lQuadros);

        const std::vector<AMOSTRA> vtJanela = Janela(o.vtAmostras);
        ACUMFIGURAS tJanela, tTudo;
        for (const AMOSTRA& a : vtJanela) FIG_Acumula(tJanela, a);
        for (const AMOSTRA& a : o.vtAmostras) FIG_Acumula(tTudo, a);
        if (c.lQuadros > 300) {
            EXPECT_LT(vtJanela.size(), o.vtAmostras.size());
        } else {
            EXPECT_EQ(vtJanela.size(), o.vtAmostras.size());
        }
        for (int iModelo : {kFIG_Fuzzy, kFIG_Convencional}) {
            const FIGURAS fEsperada = FIG_Resultado(tJanela, iModelo);
            const FIGURAS fJanela = INS_FigurasJanela(*o.pInspetor, iModelo);
            const FIGURAS fTudo = FIG_Resultado(o.pInspetor->tDesdeInicio, iModelo);
            const FIGURAS fTudoEsperada = FIG_Resultado(tTudo, iModelo);
            for (int i = 0; i < iFIG_Campos; ++i) {
                SCOPED_TRACE(vtFIG_Campos[i].pvtcChave);
                EXPECT_TRUE(
                    Iguais(vtFIG_Campos[i].pfnValor(fJanela), vtFIG_Campos[i].pfnValor(fEsperada)));
                EXPECT_TRUE(Iguais(vtFIG_Campos[i].pfnValor(fTudo),
                                   vtFIG_Campos[i].pfnValor(fTudoEsperada)));
            }
        }
    }
}

// ---- The picture of a scripted run ----

uint32_t Rgb(const uint8_t* c) {
    return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
}

uint32_t Tinge(uint32_t c, float g) {
    const int w = static_cast<int>(g * 153 + 0.5f);
    uint32_t r = 0;
    for (int s = 16; s >= 0; s -= 8) {
        const int v = static_cast<int>((c >> s) & 0xFF);
        r |= static_cast<uint32_t>(v + ((255 - v) * w + 127) / 255) << s;
    }
    return r;
}

uint32_t Pixel(const std::vector<uint8_t>& v, int x, int y) {
    return Rgb(&v[(static_cast<size_t>(y) * 640 + x) * 3]);
}

// The set of greatest degree, the lower on a tie.
template <typename F, typename T>
int Maior(const F (&vtf)[5], T x) {
    int k = 0;
    for (int m = 1; m < 5; ++m) {
        if (vtf[m](x) > vtf[k](x)) k = m;
    }
    return k;
}

int Coluna(float fAcel) {
    const double d = std::floor((fAcel - L.dAcel0) / L.dPassoAcel + 0.5);
    return d < 0 ? 0 : d > L.iColunas - 1 ? L.iColunas - 1 : static_cast<int>(d);
}
int Linha(int iPos) {
    const int j = L.iPosTopo - iPos;
    return j < 0 ? 0 : j > L.iLinhas - 1 ? L.iLinhas - 1 : j;
}

TEST(Inspetor, ThePictureShowsTheSurfaceTheFiringRulesTheTrailAndThePoint) {
    Diretorio d;
    d.ComSprites();
    // A pointer edit first: PP, Z goes from I to MA, so the surface must be that table's.
    const Rodada r = Roda(d, "0 p\n60 \\c{pp,z,1}\n95 p\n", {"--inspect-png", "insp.png"});
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    const std::vector<uint8_t> v = cenario::LePng(d.Caminho() / "insp.png");
    ASSERT_EQ(v.size(), 640u * 480 * 3);
    const size_t n = r.Quadros();
    ASSERT_GT(n, 40u);

    int16_t vtiTabela[5][5] = {
        {0, 2, 2, 2, 3}, {3, 3, 2, 2, 3}, {0, 1, 2, 3, 4}, {1, 2, 3, 1, 1}, {1, 2, 2, 2, 4}};
    // The controller's inputs of every frame, from the trace.
    std::vector<float> vfAcel(n + 1);
    std::vector<int> viPos(n + 1), viDif(n + 1);
    for (size_t k = 1; k <= n; ++k) {
        const float fAnterior = k == 1 ? 0.0f : std::stof(r.Campo(k - 1, "fAcelFinal"));
        vfAcel[k] = static_cast<float>(std::stod(r.Campo(k, "fAcel")) + fAnterior);
        viPos[k] = static_cast<int>(r.Inteiro(k, "iPosPneu"));
        viDif[k] = static_cast<int>(r.Inteiro(k, "iDifInst"));
    }
    float g[5][5];
    int aMais = 0, pMais = 0;
    for (int a = 0; a < 5; ++a) {
        for (int p = 0; p < 5; ++p) {
            g[a][p] = std::fmin(vtpSF_Acel[a](vfAcel[n]),
                                vtpSF_PosPneu[p](static_cast<int16_t>(viPos[n])));
            if (g[a][p] > g[aMais][pMais]) aMais = a, pMais = p;
        }
    }
    // The trail: the newest frame of the last 2.5 s at each cell.
    std::vector<int> viTrilha(L.iColunas * L.iLinhas, -1);
    int iIdade = 0;
    for (size_t k = n; k >= 1 && iIdade < L.iTrilhaMs; --k) {
        int& ix = viTrilha[Linha(viPos[k]) * L.iColunas + Coluna(vfAcel[k])];
        if (ix < 0) ix = iIdade;
        iIdade += viDif[k];
    }
    ASSERT_GE(iIdade, 2000);
    // The rule cells.
    int vtiSetA[145], vtiSetP[97], vtiPrimCol[5] = {}, vtiUltCol[5] = {}, vtiPrimLin[5] = {},
                                   vtiUltLin[5] = {};
    for (int i = 0; i < L.iColunas; ++i) {
        vtiSetA[i] = Maior(vtpSF_Acel, static_cast<float>(L.dAcel0 + i * L.dPassoAcel));
        if (i == 0 || vtiSetA[i] != vtiSetA[i - 1]) vtiPrimCol[vtiSetA[i]] = i;
        vtiUltCol[vtiSetA[i]] = i;
    }
    for (int j = 0; j < L.iLinhas; ++j) {
        vtiSetP[j] = Maior(vtpSF_PosPneu, static_cast<int16_t>(L.iPosTopo - j));
        if (j == 0 || vtiSetP[j] != vtiSetP[j - 1]) vtiPrimLin[vtiSetP[j]] = j;
        vtiUltLin[vtiSetP[j]] = j;
    }
    const int xPonto = L.iMapaX + Coluna(vfAcel[n]) * L.iCelLarg;
    const int yPonto = L.iMapaY + Linha(viPos[n]) * L.iCelAlt + 1;

    std::memcpy(vtiRegras, vtiTabela, sizeof vtiTabela);
    int iSuperficie = 0, iTingidas = 0, iTrilha = 0, iErros = 0;
    for (int j = 0; j < L.iLinhas; ++j) {
        for (int i = 0; i < L.iColunas; ++i) {
            // One pixel a cell that no edge line crosses: its right column, bottom row.
            const int x = L.iMapaX + i * L.iCelLarg + 1, y = L.iMapaY + j * L.iCelAlt + 2;
            if ((y == yPonto && std::abs(x - xPonto) <= 6) ||
                (x == xPonto && std::abs(y - yPonto) <= 6)) {
                continue;
            }
            const uint32_t uVisto = Pixel(v, x, y);
            const int iTr = viTrilha[j * L.iColunas + i];
            if (iTr >= 0) {
                ++iTrilha;
                iErros += uVisto != vtuINS_Trilha[iTr * 8 / L.iTrilhaMs];
                continue;
            }
            const int a = vtiSetA[i], p = vtiSetP[j];
            const bool bBorda = a == aMais && p == pMais &&
                                (i == vtiPrimCol[a] || i == vtiUltCol[a] || j == vtiPrimLin[p] ||
                                 j == vtiUltLin[p]);
            const int cx = L.iMapaX + (vtiPrimCol[a] + vtiUltCol[a] + 1) * L.iCelLarg / 2;
            const int cy = L.iMapaY + (vtiPrimLin[p] + vtiUltLin[p] + 1) * L.iCelAlt / 2;
            const bool bNome = std::abs(x - cx) <= 14 && y >= cy - 9 && y <= cy + 9;
            if (bBorda || bNome) continue;
            const int16_t iF = SF_Proc(static_cast<float>(L.dAcel0 + i * L.dPassoAcel),
                                       static_cast<int16_t>(L.iPosTopo - j));
            uint32_t uEsperado = Rgb(vtuESC_Viridis[ESC_IndiceCor(iF)]);
            if (g[a][p] > 0) {
                uEsperado = Tinge(uEsperado, g[a][p]);
                ++iTingidas;
            }
            ++iSuperficie;
            if (uVisto != uEsperado && ++iErros <= 5) {
                ADD_FAILURE() << "cell " << i << "," << j << ": " << std::hex << uVisto << " not "
                              << uEsperado;
            }
        }
    }
    EXPECT_EQ(iErros, 0);
    EXPECT_GT(iSuperficie, 10000);
    EXPECT_GT(iTingidas, 100);
    EXPECT_GT(iTrilha, 5);
    // The operating point's cross and the strongest rule's outline.
    EXPECT_EQ(Pixel(v, xPonto, yPonto), kINS_Ponto);
    if (xPonto + 6 < L.iMapaX + L.iColunas * L.iCelLarg) {
        EXPECT_EQ(Pixel(v, xPonto + 6, yPonto), kINS_Ponto);
    }
    EXPECT_EQ(Pixel(v, L.iMapaX + vtiPrimCol[aMais] * L.iCelLarg + 1,
                    L.iMapaY + vtiPrimLin[pMais] * L.iCelAlt + 1),
              kINS_Mais);
}

TEST(Inspetor, UnderTheConventionalModelThereIsNoSurface) {
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, "0 p\n30 t\n60 p\n", {"--inspect-png", "insp.png"});
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    const std::vector<uint8_t> v = cenario::LePng(d.Caminho() / "insp.png");
    ASSERT_EQ(v.size(), 640u * 480 * 3);
    // No cell of the map area is a colour of the map's scale.
    int iViridis = 0;
    for (int y = L.iMapaY; y < L.iMapaY + L.iLinhas * L.iCelAlt; y += 3) {
        for (int x = L.iMapaX; x < L.iMapaX + L.iColunas * L.iCelLarg; x += 2) {
            for (const auto& c : vtuESC_Viridis) iViridis += Pixel(v, x, y) == Rgb(c);
        }
    }
    EXPECT_EQ(iViridis, 0);
}

TEST(Inspetor, ThePictureIsWrittenWholeOrNotAtAll) {
    Diretorio d;
    d.ComSprites();
    cenario::EscreveArquivo(d.Caminho() / "velha.png", "old");
    const Rodada r = Roda(d, "0 p\n10 p\n", {"--inspect-png", "sem/pasta/insp.png"});
    EXPECT_EQ(r.iStatus, 2);
    EXPECT_NE(r.sErro.find("sem/pasta/insp.png"), std::string::npos) << r.sErro;
    EXPECT_EQ(r.Quadros(), 0u);
    // A good run replaces the old file whole, and the same run gives the same bytes.
    const Rodada r2 = Roda(d, "0 p\n10 p\n", {"--inspect-png", "velha.png"});
    ASSERT_EQ(r2.iStatus, 0) << r2.sErro;
    const std::string s1 = cenario::LeArquivo(d.Caminho() / "velha.png");
    EXPECT_EQ(s1.substr(1, 3), "PNG");
    ASSERT_EQ(Roda(d, "0 p\n10 p\n", {"--inspect-png", "velha.png"}).iStatus, 0);
    EXPECT_EQ(cenario::LeArquivo(d.Caminho() / "velha.png"), s1);
}

// The inspector only looks: with or without it, the same frames, rows, pixels and messages,
// also with a table the inference refuses (its concept errors are the run's alone).
TEST(Inspetor, WithoutItsOptionsTheRunIsUnchanged) {
    const char* kRoteiros[] = {
        "0 f\n0 p\n40 t\n80 t\n120 p\n",
        "0 l\n0 sete.txt\\n\n0 p\n30 \\c{ng,ng,1}\n60 p\n",
    };
    for (const char* pvtcRoteiro : kRoteiros) {
        SCOPED_TRACE(pvtcRoteiro);
        Diretorio d1, d2;
        for (const Diretorio* d : {&d1, &d2}) {
            d->ComSprites();
            cenario::EscreveArquivo(
                d->Caminho() / "sete.txt",
                "7 2 2 2 3\n3 3 2 2 3\n0 1 2 3 4\n1 2 2 1 1\n1 2 2 2 4\n60 10\n");
        }
        const Rodada r1 = Roda(d1, pvtcRoteiro);
        const Rodada r2 = Roda(d2, pvtcRoteiro, {"--inspect-png", "insp.png"});
        ASSERT_EQ(r1.iStatus, 0);
        ASSERT_EQ(r2.iStatus, 0);
        ASSERT_GT(r1.Quadros(), 20u);
        EXPECT_EQ(r1.vtQuadros, r2.vtQuadros);
        EXPECT_EQ(r1.vtTexto, r2.vtTexto);
        EXPECT_EQ(r1.sErro, r2.sErro);
        EXPECT_TRUE(r1.vtRgb == r2.vtRgb);
        EXPECT_EQ(cenario::LePng(d2.Caminho() / "insp.png").size(), 640u * 480 * 3);
    }
}

}  // namespace
