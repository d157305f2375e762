// The three exchange formats read back into a rule table, and the "import" subcommand.
//
// Each reader fills one plain description (inputs and their terms, outputs, rules as the
// propositions they join); the check against the system is the same for all three. A file may
// come from this program's export or from another tool's writer, so the sets are compared as
// functions of the input, never by their names, and the rules may be one per cell (as FIS
// files and most writers have them) or one per output set with its cells joined by "or" (as
// this program's FLL and FCL files have them): under the maximum that the system aggregates
// with, the two say the same.
#include "exporta/importa.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "exporta/exporta.h"
#include "graph/platform/plataforma.h"
#include "opcoes/opcoes.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/constantes.h"

namespace {

// Default limit of a variable whose file gives no range, and the open end of a shoulder such as a
// triangle from -inf. Igual filters infinite values out of its test points and looks far out
// instead.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Degrees and forces closer than this are the same: the writers print at least three decimals
// of whole-numbered breakpoints, which they keep exactly.
constexpr double kTolerancia = 1e-6;
// A rules file larger than this is no exchange file of five sets and 25 rules.
constexpr long kTamanhoMaximo = 16L << 20;

// kConstante and kOutro have no branch in GrauBruto, so their degree is 0 at any x. Configura
// picks the value from the type's name, and Confere uses it to choose between its messages.
enum : int16_t { kTriangulo, kTrapezio, kRampa, kPontos, kConstante, kOutro };

// One fuzzy set of an input or one value of an output, filled by the readers and finished by
// Configura, which keeps iTipo and the length of vtd consistent. GrauBruto indexes vtd by iTipo
// without checking its size, so a TERMO must go through Configura before a degree is asked of it.
struct TERMO {
    std::string sNome;
    std::string sTipo;  // as the file names it, for messages
    int16_t iTipo = kOutro;
    std::vector<double> vtd;  // parameters; for kPontos x0 y0 x1 y1 ...
    double dAltura = 1.0;     // fuzzylite's optional last parameter
    int iLinha = 0;
};

// The order of vtTermos matters: FIS rules name a term by its position, and Confere keeps lists
// parallel to it. Without a range in the file the limits stay infinite, which makes Igual compare
// the tails as well.
struct VARIAVEL {
    std::string sNome;
    double dMin = -kInf, dMax = kInf;
    std::vector<TERMO> vtTermos;
};

struct PROPOSICAO {
    std::string sVar, sTermo;
};

// Brackets and "or" are already multiplied out here. "(a is X or a is Y) and p is Z" is held as {a
// X, p Z} and {a Y, p Z}, so Confere can give one table cell to each inner list.
struct REGRA {
    int iLinha = 0;
    std::vector<std::vector<PROPOSICAO>> vtvtE;  // the condition as an OR of ANDs
    PROPOSICAO tConclusao;
};

struct BASE {
    std::vector<VARIAVEL> vtEntradas, vtSaidas;
    std::vector<REGRA> vtRegras;
    bool bSemCaixa = false;  // FCL: names and keywords in any case
};

// Folds the ASCII letters A to Z and compares other bytes as they are, so the result does not
// depend on the locale and an accented capital differs from its small letter.
bool IguaisSemCaixa(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto m = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (m(a[i]) != m(b[i])) return false;
    }
    return true;
}

std::string Linha(int iLinha) {
    return "linha " + std::to_string(iLinha) + ": ";
}

std::string Apara(const std::string& s) {
    const std::size_t i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return "";
    const std::size_t j = s.find_last_not_of(" \t\r\n");
    return s.substr(i, j - i + 1);
}

// A whole decimal number, "inf" and "-inf" included (fuzzylite writes them).
bool Numero(const std::string& s, double& d) {
    // An empty string has to be refused first: strtod would consume nothing and its end pointer
    // would still equal the end of the text. The same end test refuses "12x", where strtod stops
    // at the x. Note that d is overwritten even when the answer is false.
    if (s.empty()) return false;
    char* pFim = nullptr;
    d = std::strtod(s.c_str(), &pFim);
    return pFim == s.c_str() + s.size() && !std::isnan(d);
}

// Used for messages alone. Six significant digits drop trailing zeros, so 0.5 prints as "0.5" and
// 1000000 as "1e+06".
std::string Texto(double d) {
    char vtc[64];
    std::snprintf(vtc, sizeof vtc, "%.6g", d);
    return vtc;
}

// ---- Degrees, as the readers of each format define them ----

double GrauBruto(const TERMO& t, double x) {
    // Needs the parameter count that Configura enforces for the type. The height is left out here
    // and applied by Grau.
    const std::vector<double>& p = t.vtd;
    switch (t.iTipo) {
        case kTriangulo: {
            const double a = p[0], b = p[1], c = p[2];
            if (x < a || x > c) return 0.0;
            // The peak is tested before the slopes, so a side of zero width does not divide by
            // zero: with a == b, an x that passed the first test is either b or to the right of
            // it. With 0, 10, 20 the point 5 gives (5 - 0) / (10 - 0) = 0.5. An infinite foot
            // turns its side into a shoulder of degree 1.
            if (x == b) return 1.0;
            if (x < b) return a == -kInf ? 1.0 : (x - a) / (b - a);
            return c == kInf ? 1.0 : (c - x) / (c - b);
        }
        case kTrapezio: {
            const double a = p[0], b = p[1], c = p[2], d = p[3];
            if (x < a || x > d) return 0.0;
            // When a == b no x is left for this branch, because x < a has already returned. The
            // falling side is likewise reached with c < x < d, so d - c is positive there. With c
            // == d the point d itself belongs to the top and gives 1.
            if (x < b) return a == -kInf ? 1.0 : (x - a) / (b - a);
            if (x <= c) return 1.0;
            if (x < d) return d == kInf ? 1.0 : (d - x) / (d - c);
            return 0.0;
        }
        case kRampa: {
            const double s = p[0], e = p[1];
            // The order of the two parameters gives the direction: start below end rises, start
            // above end falls. From 10 to 0, x = 2.5 gives (10 - 2.5) / 10 = 0.75. Equal ends have
            // no slope and count as 0 everywhere.
            if (s == e) return 0.0;
            if (s < e) return x <= s ? 0.0 : x >= e ? 1.0 : (x - s) / (e - s);
            return x >= s ? 0.0 : x <= e ? 1.0 : (s - x) / (s - e);
        }
        case kPontos: {
            // Constant beyond the first and the last point, straight lines between.
            const std::size_t n = p.size() / 2;
            // Relies on at least one point and on x values that do not decrease, both ensured by
            // Configura. At a jump the earlier point decides: with (0,0), (5,0), (5,1), x = 5
            // gives 0 and x = 6 gives 1.
            if (x <= p[0]) return p[1];
            for (std::size_t i = 1; i < n; ++i) {
                const double x0 = p[2 * i - 2], y0 = p[2 * i - 1], x1 = p[2 * i], y1 = p[2 * i + 1];
                if (x <= x1) return x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
            }
            return p[2 * n - 1];
        }
        default:
            return 0.0;
    }
}

// The height scales the whole shape, so a triangle with height 0.5 peaks at 0.5 and is compared
// with the system's sets in that form.
double Grau(const TERMO& t, double x) {
    return t.dAltura * GrauBruto(t, x);
}

// Puts the term's parameters in place by the type's name; an unknown type stays kOutro, which
// matches no set of the system (the check says so). "" when done, else what is wrong.
std::string Configura(TERMO& t, const std::string& sTipo, const std::vector<double>& vtd) {
    t.sTipo = sTipo;
    t.vtd = vtd;
    const std::size_t n = vtd.size();
    // Accepts iSem parameters, or one more, which is then the height and is taken off the list.
    // For a triangle, 0 10 20 0.5 leaves 0 10 20 in vtd and 0.5 in dAltura, so GrauBruto sees the
    // shape's own parameters and nothing else.
    const auto altura = [&](std::size_t iSem) {
        if (n == iSem + 1) {
            t.dAltura = vtd[iSem];
            t.vtd.pop_back();
        }
        return n == iSem || n == iSem + 1;
    };
    bool bOk = true;
    if (sTipo == "Triangle" || sTipo == "trimf") {
        t.iTipo = kTriangulo;
        bOk = altura(3);
    } else if (sTipo == "Trapezoid" || sTipo == "trapmf") {
        t.iTipo = kTrapezio;
        bOk = altura(4);
    } else if (sTipo == "Ramp" || sTipo == "rampmf") {
        t.iTipo = kRampa;
        bOk = altura(2);
    } else if (sTipo == "Discrete") {
        t.iTipo = kPontos;
        // Points come in pairs, so an odd count can mean nothing but a height at the end. The
        // height is removed before the size test, so a list holding one number is left without a
        // point and is refused.
        if (n % 2 == 1) {
            t.dAltura = vtd[n - 1];
            t.vtd.pop_back();
        }
        bOk = t.vtd.size() >= 2;
    } else if (sTipo == "Constant" || sTipo == "constant") {
        t.iTipo = kConstante;
        bOk = n == 1;
    }
    if (t.iTipo == kPontos) {
        // GrauBruto takes the first segment whose right end reaches x, which is right only when
        // the x values are in order. Equal neighbours are let through because they describe a
        // jump.
        for (std::size_t i = 2; bOk && i < t.vtd.size(); i += 2) bOk = t.vtd[i] >= t.vtd[i - 2];
    }
    if (!bOk) return "o conjunto " + t.sNome + " (" + sTipo + ") tem parametros invalidos";
    return "";
}

// ---- Rule conditions, the same words in FLL and FCL ----

struct LEITORREGRA {
    // A reference, not a copy: the word list must outlive the reader. LeRegra creates the reader
    // on its stack from its own argument, which meets this.
    const std::vector<std::string>& vts;
    // The next word not yet read. Atomo, Conjuncao and Expressao move it past what they accepted,
    // and when they return false the text in sErro says why.
    std::size_t i;
    std::string sErro;
};

// Rule keywords go through this in the three formats, so "IF" and "if" are the same even in FLL,
// where Confere compares variable and set names exactly.
bool Palavra(const std::string& s, const char* pvtc) {
    return IguaisSemCaixa(s, pvtc);
}

// Keeps a missing name from being filled by the word after it: in "if is PB then" the "is" may not
// serve as the variable. The modifiers and "not" are listed so that they are refused where a set's
// name is expected.
bool EhReservada(const std::string& s) {
    for (const char* p : {"if", "then", "and", "or", "is", "with", "not", "very", "somewhat",
                          "extremely", "seldom", "any"}) {
        if (Palavra(s, p)) return true;
    }
    return false;
}

using OU = std::vector<std::vector<PROPOSICAO>>;
// Joining groups by "and" multiplies their alternatives, so a short text can ask for a huge list.
// Twelve two-way groups give 2^12 = 4096 lists and still pass; a thirteenth is refused.
constexpr std::size_t kMaxTermosDnf = 4096;
// Bounds the recursion from Atomo through Expressao and Conjuncao back to Atomo, so a file full of
// "(" ends in a message and not in a stack overflow. 64 nested levels pass and the 65th is
// refused.
constexpr int kMaxProfundidade = 64;

// Declared ahead because the functions call each other: an expression is made of conjunctions, a
// conjunction of atoms, and an atom may be an expression in parentheses. This layering is what
// makes "and" bind tighter than "or".
bool Expressao(LEITORREGRA& l, OU& r, int iProf);

// Reads one proposition or one parenthesised expression into r, replacing what r held.
bool Atomo(LEITORREGRA& l, OU& r, int iProf) {
    if (iProf > kMaxProfundidade) {
        l.sErro = "parenteses demais";
        return false;
    }
    if (l.i < l.vts.size() && l.vts[l.i] == "(") {
        ++l.i;
        if (!Expressao(l, r, iProf + 1)) return false;
        if (l.i >= l.vts.size() || l.vts[l.i] != ")") {
            l.sErro = "falta ')'";
            return false;
        }
        ++l.i;
        return true;
    }
    // The count of remaining words is tested first, which keeps the two reads ahead inside the
    // list.
    if (l.i + 3 > l.vts.size() || EhReservada(l.vts[l.i]) || !Palavra(l.vts[l.i + 1], "is")) {
        l.sErro = "esperava 'VARIAVEL is CONJUNTO'";
        return false;
    }
    // In "acel is not PB" the word "not" lands here, in the place of the set's name. That is why
    // the message quotes this word and speaks of modifiers.
    const std::string& sTermo = l.vts[l.i + 2];
    if (EhReservada(sTermo) || sTermo == "(" || sTermo == ")") {
        l.sErro = "'" + sTermo + "' antes do conjunto: o sistema nao tem modificadores nem negacao";
        return false;
    }
    // One alternative with one proposition, the smallest condition, from which Conjuncao and
    // Expressao build the larger ones.
    r = {{PROPOSICAO{l.vts[l.i], sTermo}}};
    l.i += 3;
    return true;
}

// Distributes "and" over "or": each alternative so far is paired with each new one. (A or B) and
// (C or D) becomes AC, AD, BC, BD. A repeated variable is not noticed here; Confere refuses it.
bool Conjuncao(LEITORREGRA& l, OU& r, int iProf) {
    if (!Atomo(l, r, iProf)) return false;
    while (l.i < l.vts.size() && Palavra(l.vts[l.i], "and")) {
        ++l.i;
        OU b;
        if (!Atomo(l, b, iProf)) return false;
        OU c;
        for (const auto& x : r) {
            for (const auto& y : b) {
                // Tested before each copy, so memory stays bounded by the limit even while the
                // product is being built.
                if (c.size() >= kMaxTermosDnf) {
                    l.sErro = "condicao grande demais";
                    return false;
                }
                std::vector<PROPOSICAO> v = x;
                v.insert(v.end(), y.begin(), y.end());
                c.push_back(std::move(v));
            }
        }
        r = std::move(c);
    }
    return true;
}

// Puts the alternatives of its conjunctions side by side, so A or B and C gives {A} and {B, C}. It
// stops without error at a word that is not "or"; the caller decides whether ")" or "then" may
// stand there.
bool Expressao(LEITORREGRA& l, OU& r, int iProf) {
    if (!Conjuncao(l, r, iProf)) return false;
    while (l.i < l.vts.size() && Palavra(l.vts[l.i], "or")) {
        ++l.i;
        OU b;
        if (!Conjuncao(l, b, iProf)) return false;
        if (r.size() + b.size() > kMaxTermosDnf) {
            l.sErro = "condicao grande demais";
            return false;
        }
        r.insert(r.end(), b.begin(), b.end());
    }
    return true;
}

// "if CONDITION then VAR is TERM [with W]" from its words. "" when read, else what is wrong.
std::string LeRegra(const std::vector<std::string>& vts, REGRA& r) {
    LEITORREGRA l{vts, 0, ""};
    if (vts.empty() || !Palavra(vts[0], "if")) return "a regra nao comeca por 'if'";
    l.i = 1;
    if (!Expressao(l, r.vtvtE, 0)) return l.sErro;
    if (l.i >= vts.size() || !Palavra(vts[l.i], "then")) return "esperava 'then'";
    ++l.i;
    // The variable's name is not judged here. Confere compares it with the output's name, which in
    // FCL and FLL may not have been read when the rule is.
    if (l.i + 3 > vts.size() || !Palavra(vts[l.i + 1], "is") || EhReservada(vts[l.i + 2])) {
        return "esperava 'then VARIAVEL is CONJUNTO'";
    }
    r.tConclusao = PROPOSICAO{vts[l.i], vts[l.i + 2]};
    l.i += 3;
    if (l.i < vts.size() && Palavra(vts[l.i], "with")) {
        double d = 0;
        if (l.i + 1 >= vts.size() || !Numero(vts[l.i + 1], d)) return "peso invalido";
        // Written as a negated "within tolerance" test, so an infinite weight, which Numero
        // accepts, is refused with the others.
        if (!(std::fabs(d - 1.0) <= kTolerancia)) {
            return "peso " + vts[l.i + 1] + ": o sistema so tem regras de peso 1";
        }
        l.i += 2;
    }
    // Catches a second conclusion such as "and y is Z", and also words after the weight.
    if (l.i < vts.size()) {
        return "'" + vts[l.i] + "' depois da conclusao: o sistema tem uma saida por regra";
    }
    return "";
}

// Words of an FLL rule: blanks separate, parentheses stand alone.
std::vector<std::string> Palavras(const std::string& s) {
    // "(acel is PB)" gives the five words (, acel, is, PB and ). The FLL range and term values and
    // the number lists of FIS are split here too, so a parenthesis among numbers becomes a word
    // that Numero refuses.
    std::vector<std::string> vt;
    std::string sAtual;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '(' || c == ')') {
            if (!sAtual.empty()) vt.push_back(sAtual);
            sAtual.clear();
            if (c == '(' || c == ')') vt.push_back(std::string(1, c));
        } else {
            sAtual += c;
        }
    }
    if (!sAtual.empty()) vt.push_back(sAtual);
    return vt;
}

// ---- FLL: fuzzylite's language, "key: value" lines ----

std::string LeFll(const std::string& sTexto, BASE& b) {
    // The last heading seen decides what the lines under it belong to. It becomes kEntrada or
    // kSaida only after a variable has been pushed, so back() below has an element to return.
    enum { kNada, kEntrada, kSaida, kBloco } iOnde = kNada;
    bool bBlocoAtivo = true;
    std::size_t i = 0;
    int iLinha = 0;
    while (i < sTexto.size()) {
        std::size_t j = sTexto.find('\n', i);
        if (j == std::string::npos) j = sTexto.size();
        std::string s = sTexto.substr(i, j - i);
        i = j + 1;
        ++iLinha;
        const std::size_t iComentario = s.find('#');
        if (iComentario != std::string::npos) s.resize(iComentario);
        s = Apara(s);
        if (s.empty()) continue;
        const std::size_t iDois = s.find(':');
        if (iDois == std::string::npos) return Linha(iLinha) + "esperava 'chave: valor'";
        const std::string sChave = Apara(s.substr(0, iDois));
        const std::string sValor = Apara(s.substr(iDois + 1));
        // Taken anew for each line, since a push_back on these vectors may move their elements and
        // leave an older pointer dangling.
        VARIAVEL* pVar = iOnde == kEntrada ? &b.vtEntradas.back()
                         : iOnde == kSaida ? &b.vtSaidas.back()
                                           : nullptr;
        if (sChave == "InputVariable" || sChave == "OutputVariable") {
            std::vector<VARIAVEL>& vt = sChave == "InputVariable" ? b.vtEntradas : b.vtSaidas;
            vt.push_back(VARIAVEL{});
            vt.back().sNome = sValor;
            iOnde = sChave == "InputVariable" ? kEntrada : kSaida;
        } else if (sChave == "RuleBlock") {
            iOnde = kBloco;
            // A block counts as enabled until it says otherwise, and the previous block's flag
            // must not carry over. The flag acts on the rule lines that come after it.
            bBlocoAtivo = true;
        } else if (sChave == "enabled" && iOnde == kBloco) {
            bBlocoAtivo = sValor != "false";
        } else if (sChave == "range" && pVar) {
            const std::vector<std::string> vt = Palavras(sValor);
            if (vt.size() != 2 || !Numero(vt[0], pVar->dMin) || !Numero(vt[1], pVar->dMax)) {
                return Linha(iLinha) + "faixa invalida: " + sValor;
            }
        } else if (sChave == "term" && pVar) {
            const std::vector<std::string> vt = Palavras(sValor);
            if (vt.size() < 2) return Linha(iLinha) + "conjunto sem tipo: " + sValor;
            TERMO t;
            t.sNome = vt[0];
            t.iLinha = iLinha;
            std::vector<double> vtd;
            // Words 0 and 1 are the name and the type, so the parameters start at 2.
            for (std::size_t k = 2; k < vt.size(); ++k) {
                double d = 0;
                if (!Numero(vt[k], d)) {
                    // A type of another kind (a function of other variables, say): not a set
                    // of the system, which the check will say.
                    vtd.clear();
                    break;
                }
                vtd.push_back(d);
            }
            const std::string sErro = Configura(t, vt[1], vtd);
            if (!sErro.empty()) return Linha(iLinha) + sErro;
            pVar->vtTermos.push_back(t);
        } else if (sChave == "rule" && iOnde == kBloco) {
            // Rules of a disabled block are skipped before they are parsed, so neither their
            // syntax nor their names can fail the import.
            if (!bBlocoAtivo) continue;
            REGRA r;
            r.iLinha = iLinha;
            const std::string sErro = LeRegra(Palavras(sValor), r);
            if (!sErro.empty()) return Linha(iLinha) + sErro;
            b.vtRegras.push_back(std::move(r));
        } else if (sChave == "term" || sChave == "range" || sChave == "rule") {
            // Reached when the key is a known one but no branch above took it, because it stands
            // outside the place it belongs to. Ignoring it would lose part of the table without a
            // word.
            return Linha(iLinha) + "'" + sChave + "' fora de uma variavel ou bloco";
        }
        // Any other key (the engine's name, operators, defaults, descriptions) says nothing
        // about the table.
    }
    return "";
}

// ---- FCL: words, numbers and marks, then the blocks ----

struct PALAVRA {
    std::string s;
    int iLinha;
};

// Cuts the text into words that carry the line where they begin, which the parser needs for its
// messages. The order of the tests matters: comment openings come before single marks, or "(*"
// would be read as "(" and "*". A byte of no other kind becomes a word of its own and is left to
// the parser.
std::string Lexico(const std::string& sTexto, std::vector<PALAVRA>& vt) {
    int iLinha = 1;
    std::size_t i = 0;
    const std::size_t n = sTexto.size();
    const auto ehLetra = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    const auto ehDigito = [](char c) { return c >= '0' && c <= '9'; };
    while (i < n) {
        const char c = sTexto[i];
        if (c == '\n') {
            ++iLinha;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (sTexto.compare(i, 2, "//") == 0 || c == '#') {
            while (i < n && sTexto[i] != '\n') ++i;
        } else if (sTexto.compare(i, 2, "(*") == 0 || sTexto.compare(i, 2, "/*") == 0) {
            const char* pvtcFim = sTexto[i] == '(' ? "*)" : "*/";
            // The search starts after the two opening characters, so the "*" of "(*)" is not
            // counted as the start of the closing mark.
            const std::size_t j = sTexto.find(pvtcFim, i + 2);
            if (j == std::string::npos) return Linha(iLinha) + "comentario sem fim";
            // The comment is jumped over in one step, so its line breaks are added here; otherwise
            // the line numbers after it would be too low.
            iLinha += static_cast<int>(std::count(sTexto.begin() + static_cast<long>(i),
                                                  sTexto.begin() + static_cast<long>(j), '\n'));
            i = j + 2;
        } else if (ehLetra(c)) {
            std::size_t j = i;
            while (j < n && (ehLetra(sTexto[j]) || ehDigito(sTexto[j]))) ++j;
            vt.push_back({sTexto.substr(i, j - i), iLinha});
            i = j;
        } else if (ehDigito(c) || ((c == '-' || c == '+' || c == '.') && i + 1 < n &&
                                   (ehDigito(sTexto[i + 1]) || sTexto[i + 1] == 'i'))) {
            // A number; ".." after digits ends it (a range "0..10").
            std::size_t j = i + 1;
            while (j < n) {
                const char d = sTexto[j];
                // Letters are kept so that "1e-3" and "-inf" stay whole, and a sign is allowed
                // only right after the e. The cost is that "12ab" becomes one word, which Numero
                // then refuses.
                if (ehDigito(d) || ehLetra(d) ||
                    ((d == '-' || d == '+') && (sTexto[j - 1] == 'e' || sTexto[j - 1] == 'E'))) {
                    ++j;
                } else if (d == '.' && !(j + 1 < n && sTexto[j + 1] == '.')) {
                    ++j;
                } else {
                    break;
                }
            }
            vt.push_back({sTexto.substr(i, j - i), iLinha});
            i = j;
        } else if (sTexto.compare(i, 2, ":=") == 0 || sTexto.compare(i, 2, "..") == 0) {
            // Kept as one word so that ":=" cannot be mistaken for the ":" that marks a
            // declaration or the start of a rule's text. With this, "0..10" comes out as 0, .. and
            // 10.
            vt.push_back({sTexto.substr(i, 2), iLinha});
            i += 2;
        } else {
            vt.push_back({std::string(1, c), iLinha});
            ++i;
        }
    }
    return "";
}

// Reads in two stages: Lexico turns the text into words, then one index walks over them block by
// block. Variables are gathered in lists of their own and copied to the base at the end, because
// their order comes from the declarations and not from the blocks.
std::string LeFcl(const std::string& sTexto, BASE& b) {
    b.bSemCaixa = true;
    std::vector<PALAVRA> vt;
    std::string sErro = Lexico(sTexto, vt);
    if (!sErro.empty()) return sErro;
    const std::size_t n = vt.size();
    std::size_t i = 0;
    // Answers false past the end, so the parser can look one or two words ahead without a bounds
    // test of its own.
    const auto eh = [&](std::size_t k, const char* p) { return k < n && Palavra(vt[k].s, p); };
    // At the end of the text the last word's line is reported. back() needs a word to exist, and
    // the calls are made from inside the loop over the words, so there is one.
    const auto linha = [&](std::size_t k) {
        return Linha(k < n ? vt[k].iLinha : vt.back().iLinha);
    };
    // Steps past the next ';' or to the end of the words. It moves at least one word when any is
    // left, which keeps the loops that call it from standing still.
    const auto pulaComando = [&]() {
        while (i < n && vt[i].s != ";") ++i;
        if (i < n) ++i;
    };
    // Declared order of the variables; the blocks fill them by name.
    std::vector<std::string> vtsEntradas, vtsSaidas;
    std::vector<VARIAVEL> vtBlocosE, vtBlocosS;
    while (i < n) {
        if (eh(i, "VAR_INPUT") || eh(i, "VAR_OUTPUT")) {
            std::vector<std::string>& vts = eh(i, "VAR_INPUT") ? vtsEntradas : vtsSaidas;
            ++i;
            while (i < n && !eh(i, "END_VAR")) {
                // "acel : REAL;" records acel; the type after the colon is not looked at.
                if (i + 1 < n && vt[i + 1].s == ":") vts.push_back(vt[i].s);
                pulaComando();
            }
            if (i >= n) return linha(i) + "falta END_VAR";
            ++i;
        } else if (eh(i, "FUZZIFY") || eh(i, "DEFUZZIFY")) {
            const bool bEntrada = eh(i, "FUZZIFY");
            const char* pvtcFim = bEntrada ? "END_FUZZIFY" : "END_DEFUZZIFY";
            if (i + 1 >= n) return linha(i) + "bloco sem nome";
            VARIAVEL v;
            v.sNome = vt[i + 1].s;
            i += 2;
            while (i < n && !eh(i, pvtcFim)) {
                if (eh(i, "TERM")) {
                    // Remembered here because i moves on through the parameters, and both
                    // Configura's errors and Confere's messages should point to the line where the
                    // term begins.
                    const int iLinhaTermo = vt[i].iLinha;
                    if (i + 2 >= n || vt[i + 2].s != ":=")
                        return linha(i) + "esperava TERM NOME :=";
                    TERMO t;
                    t.sNome = vt[i + 1].s;
                    t.iLinha = iLinhaTermo;
                    i += 3;
                    std::vector<double> vtd;
                    std::string sTipo;
                    double d = 0;
                    if (i < n && vt[i].s == "(") {
                        sTipo = "Discrete";  // points (x, y) joined by lines
                        while (i < n && vt[i].s == "(") {
                            double x = 0, y = 0;
                            // The bound is tested first so that the four reads ahead stay inside
                            // the list. "(0, 1) (5, 0)" takes ten words and adds 0 1 5 0 to vtd.
                            if (i + 4 >= n || !Numero(vt[i + 1].s, x) || vt[i + 2].s != "," ||
                                !Numero(vt[i + 3].s, y) || vt[i + 4].s != ")") {
                                return linha(i) + "ponto invalido no conjunto " + t.sNome;
                            }
                            vtd.push_back(x);
                            vtd.push_back(y);
                            i += 5;
                        }
                    } else if (i < n && Numero(vt[i].s, d)) {
                        sTipo = "Constant";  // a singleton
                        vtd.push_back(d);
                        ++i;
                    } else if (i < n) {
                        sTipo = vt[i].s;  // fuzzylite's own "Type parameters..."
                        ++i;
                        // A parameter that is no number ends the loop, and the test for ';' below
                        // then refuses the term.
                        while (i < n && vt[i].s != ";" && Numero(vt[i].s, d)) {
                            vtd.push_back(d);
                            ++i;
                        }
                    }
                    if (i >= n || vt[i].s != ";")
                        return linha(i) + "falta ';' no conjunto " + t.sNome;
                    ++i;
                    sErro = Configura(t, sTipo, vtd);
                    if (!sErro.empty()) return Linha(iLinhaTermo) + sErro;
                    v.vtTermos.push_back(t);
                } else if (eh(i, "RANGE")) {
                    // The range takes seven words, from RANGE to ')', and an eighth must exist
                    // because the block's end still has to follow. The ';' after it may be
                    // missing.
                    if (i + 7 >= n || vt[i + 1].s != ":=" || vt[i + 2].s != "(" ||
                        !Numero(vt[i + 3].s, v.dMin) || vt[i + 4].s != ".." ||
                        !Numero(vt[i + 5].s, v.dMax) || vt[i + 6].s != ")") {
                        return linha(i) + "faixa invalida";
                    }
                    i += 7;
                    if (i < n && vt[i].s == ";") ++i;
                } else {
                    pulaComando();  // METHOD, ACCU, DEFAULT...: nothing of the table
                }
            }
            if (i >= n) return linha(i) + "falta " + pvtcFim;
            ++i;
            (bEntrada ? vtBlocosE : vtBlocosS).push_back(v);
        } else if (eh(i, "RULEBLOCK")) {
            ++i;
            // Its name, which fuzzylite may leave out.
            if (i + 1 < n && vt[i + 1].s != ":" && !eh(i, "RULE") && !eh(i, "END_RULEBLOCK")) ++i;
            while (i < n && !eh(i, "END_RULEBLOCK")) {
                // Without this test the closing word would reach the check further down and be
                // reported as a missing RULE, which hides the real cause.
                if (eh(i, "END_FUNCTION_BLOCK")) return linha(i) + "falta END_RULEBLOCK";
                if (!eh(i, "RULE")) {
                    // An operator setting looks like a word, a colon and a value. The look at the
                    // word after the colon keeps "1 : IF ..." from being skipped as a setting, so
                    // a rule without its RULE keyword is reported and not lost.
                    if (i + 1 < n && vt[i + 1].s == ":" && !eh(i + 2, "if")) {
                        pulaComando();  // AND : MIN; and the like
                        continue;
                    }
                    // The loop that gathers a rule stops at its ';' without taking it, so that ';'
                    // arrives here and is stepped over.
                    if (vt[i].s != ";") return linha(i) + "esperava RULE";
                    ++i;
                    continue;
                }
                REGRA r;
                r.iLinha = vt[i].iLinha;
                ++i;
                while (i < n && vt[i].s != ":" && !eh(i, "if")) ++i;  // the rule's number
                if (i < n && vt[i].s == ":") ++i;
                // Up to its ';' or, as fuzzylite writes them, to the next rule.
                std::vector<std::string> vts;
                // The text of a rule has to end at RULE or END_RULEBLOCK too, because a rule
                // written without ';' would otherwise swallow the ones after it.
                while (i < n && vt[i].s != ";" && !eh(i, "RULE") && !eh(i, "END_RULEBLOCK")) {
                    vts.push_back(vt[i].s);
                    ++i;
                }
                sErro = LeRegra(vts, r);
                if (!sErro.empty()) return Linha(r.iLinha) + sErro;
                b.vtRegras.push_back(std::move(r));
            }
            if (i >= n) return linha(i) + "falta END_RULEBLOCK";
            ++i;
        } else {
            ++i;  // FUNCTION_BLOCK and its name, END_FUNCTION_BLOCK
        }
    }
    // The variables in their declared order; blocks of undeclared ones after them.
    const auto ordena = [](const std::vector<std::string>& vts, std::vector<VARIAVEL>& vtB,
                           std::vector<VARIAVEL>& vtSai) {
        // A block is moved out of vtB when its name is found, so what remains at the end is the
        // undeclared ones. A variable declared without a block adds nothing, and the count in
        // Confere then shows it.
        for (const std::string& s : vts) {
            for (std::size_t k = 0; k < vtB.size(); ++k) {
                if (IguaisSemCaixa(vtB[k].sNome, s)) {
                    vtSai.push_back(vtB[k]);
                    vtB.erase(vtB.begin() + static_cast<long>(k));
                    break;
                }
            }
        }
        vtSai.insert(vtSai.end(), vtB.begin(), vtB.end());
    };
    ordena(vtsEntradas, vtBlocosE, b.vtEntradas);
    ordena(vtsSaidas, vtBlocosS, b.vtSaidas);
    return "";
}

// ---- FIS: [System], [InputN], [OutputN], [Rules] ----

// 'text' and the rest after the closing quote; false without both quotes.
bool Aspas(const std::string& s, std::size_t& i, std::string& sDentro) {
    const std::size_t a = s.find('\'', i);
    if (a == std::string::npos) return false;
    const std::size_t z = s.find('\'', a + 1);
    if (z == std::string::npos) return false;
    sDentro = s.substr(a + 1, z - a - 1);
    // i is left after the closing quote so that a second call finds the next text: on 'PB':'trimf'
    // the first call gives PB and the second trimf.
    i = z + 1;
    return true;
}

// Numbers separated by blanks or commas.
bool Numeros(const std::string& s, std::vector<double>& vtd) {
    // Appends to vtd without clearing it, and a blank string succeeds with nothing added. Callers
    // therefore pass an empty list and check the count themselves.
    std::string sT = s;
    std::replace(sT.begin(), sT.end(), ',', ' ');
    for (const std::string& p : Palavras(sT)) {
        double d = 0;
        if (!Numero(p, d)) return false;
        vtd.push_back(d);
    }
    return true;
}

bool Inteiro(double d, int& i) {
    // The size is tested before the conversion because a double outside the range of int has no
    // defined result there. An infinity passes the floor test and is stopped by the limit.
    if (d != std::floor(d) || std::fabs(d) > 1000000) return false;
    i = static_cast<int>(d);
    return true;
}

// Works in two passes. The lines are read first, with the rules kept as plain numbers; then the
// variables are sorted and the numbers are turned into names. A [Rules] section may thus come
// before the variables it refers to.
std::string LeFis(const std::string& sTexto, BASE& b) {
    enum { kNada, kSistema, kEntrada, kSaida, kRegras } iOnde = kNada;
    // The number from the section's heading goes with the variable, so porNumero can order them
    // when [Input2] comes before [Input1].
    std::vector<std::pair<int, VARIAVEL>> vtE, vtS;
    struct REGRAFIS {
        int iLinha;
        std::vector<double> vtdAnt, vtdCon;
        double dPeso, dLigacao;
    };
    std::vector<REGRAFIS> vtR;
    // Points into vtE or vtS. Those vectors grow only at a section heading, which sets the pointer
    // again, so it stays valid through the lines of a section.
    VARIAVEL* pVar = nullptr;
    std::size_t i = 0;
    int iLinha = 0;
    while (i < sTexto.size()) {
        std::size_t j = sTexto.find('\n', i);
        if (j == std::string::npos) j = sTexto.size();
        const std::string s = Apara(sTexto.substr(i, j - i));
        i = j + 1;
        ++iLinha;
        if (s.empty() || s[0] == '#' || s[0] == '%') continue;
        if (s[0] == '[') {
            pVar = nullptr;
            // Without a ']' find gives npos, npos + 1 wraps to 0, and the empty name ends up among
            // the unknown sections.
            const std::string sSecao = s.substr(0, s.find(']') + 1);
            int iN = 0;
            if (sSecao == "[System]") {
                iOnde = kSistema;
            } else if (sSecao == "[Rules]") {
                iOnde = kRegras;
            } else if ((sSecao.rfind("[Input", 0) == 0 || sSecao.rfind("[Output", 0) == 0) &&
                       std::sscanf(sSecao.c_str() + (sSecao[1] == 'I' ? 6 : 7), "%d", &iN) == 1) {
                // The condition above has established one of the two prefixes, so the second
                // character is enough to tell input from output.
                auto& vt = sSecao[1] == 'I' ? vtE : vtS;
                iOnde = sSecao[1] == 'I' ? kEntrada : kSaida;
                vt.push_back({iN, VARIAVEL{}});
                pVar = &vt.back().second;
            } else {
                return Linha(iLinha) + "secao desconhecida " + sSecao;
            }
            continue;
        }
        if (iOnde == kRegras) {
            // "a1 a2, c1 (w) : l" (fuzzylite writes "1.000 1.000 , 1.000 (1.000) : 1").
            const std::size_t iVirg = s.find(',');
            const std::size_t iAbre = s.find('(');
            const std::size_t iFecha = s.find(')');
            const std::size_t iDois = s.find(':');
            // The two zeros are replaced once the line has been accepted. "2 1, 3 (1) : 1" gives
            // the antecedents 2 and 1, the consequent 3, the weight 1 and the connection 1.
            REGRAFIS r{iLinha, {}, {}, 0, 0};
            std::vector<double> vtdP, vtdL;
            if (iVirg == std::string::npos || iAbre == std::string::npos ||
                iFecha == std::string::npos || iDois == std::string::npos || !(iVirg < iAbre) ||
                !(iAbre < iFecha) || !(iFecha < iDois) || !Numeros(s.substr(0, iVirg), r.vtdAnt) ||
                !Numeros(s.substr(iVirg + 1, iAbre - iVirg - 1), r.vtdCon) ||
                !Numeros(s.substr(iAbre + 1, iFecha - iAbre - 1), vtdP) || vtdP.size() != 1 ||
                !Numeros(s.substr(iDois + 1), vtdL) || vtdL.size() != 1) {
                return Linha(iLinha) + "regra invalida: " + s;
            }
            r.dPeso = vtdP[0];
            r.dLigacao = vtdL[0];
            vtR.push_back(r);
            continue;
        }
        const std::size_t iIgual = s.find('=');
        if (iIgual == std::string::npos) return Linha(iLinha) + "esperava 'Chave=valor'";
        const std::string sChave = Apara(s.substr(0, iIgual));
        const std::string sValor = Apara(s.substr(iIgual + 1));
        if (!pVar) continue;  // [System]: names and methods, nothing of the table
        if (sChave == "Name") {
            // A name without quotes is accepted as it stands, unlike the name of a set, which has
            // to be quoted.
            std::size_t k = 0;
            if (!Aspas(sValor, k, pVar->sNome)) pVar->sNome = sValor;
        } else if (sChave == "Range") {
            std::vector<double> vtd;
            if (sValor.size() < 2 || sValor.front() != '[' || sValor.back() != ']' ||
                !Numeros(sValor.substr(1, sValor.size() - 2), vtd) || vtd.size() != 2) {
                return Linha(iLinha) + "faixa invalida: " + sValor;
            }
            pVar->dMin = vtd[0];
            pVar->dMax = vtd[1];
        } else if (sChave.rfind("MF", 0) == 0) {
            // 'NAME':'type',[p1 p2 ...]
            TERMO t;
            t.iLinha = iLinha;
            std::size_t k = 0;
            std::string sTipo;
            const std::size_t iAbreCol = sValor.find('[');
            const std::size_t iFechaCol = sValor.rfind(']');
            std::vector<double> vtd;
            // The two calls share k, so the first quoted text is the name and the second the type;
            // their order in the condition must be kept.
            if (!Aspas(sValor, k, t.sNome) || !Aspas(sValor, k, sTipo) ||
                iAbreCol == std::string::npos || iFechaCol == std::string::npos ||
                iFechaCol < iAbreCol ||
                !Numeros(sValor.substr(iAbreCol + 1, iFechaCol - iAbreCol - 1), vtd)) {
                return Linha(iLinha) + "conjunto invalido: " + sValor;
            }
            const std::string sErro = Configura(t, sTipo, vtd);
            if (!sErro.empty()) return Linha(iLinha) + sErro;
            pVar->vtTermos.push_back(t);
        }
    }
    const auto porNumero = [](std::vector<std::pair<int, VARIAVEL>>& vt,
                              std::vector<VARIAVEL>& vtSai) {
        // A stable sort keeps sections with the same number in the order of the file.
        std::stable_sort(vt.begin(), vt.end(),
                         [](const auto& a, const auto& z) { return a.first < z.first; });
        for (auto& p : vt) vtSai.push_back(p.second);
    };
    // Has to happen before the rules are converted: the first number of a rule means the first
    // input in numeric order, whatever its place in the file.
    porNumero(vtE, b.vtEntradas);
    porNumero(vtS, b.vtSaidas);
    // The rules as propositions on the terms their numbers name; a 0 (input left out), a
    // negative number (NOT), OR or a weight other than 1 is no cell of the system's table.
    for (const REGRAFIS& rf : vtR) {
        const std::string sL = Linha(rf.iLinha);
        // This also guards the loops below, which index the variables by the position of the
        // number in the rule.
        if (rf.vtdAnt.size() != b.vtEntradas.size() || rf.vtdCon.size() != b.vtSaidas.size()) {
            return sL + "a regra nao tem um numero por entrada e por saida";
        }
        if (!(std::fabs(rf.dPeso - 1.0) <= kTolerancia)) {
            return sL + "peso " + Texto(rf.dPeso) + ": o sistema so tem regras de peso 1";
        }
        if (rf.dLigacao != 1) {
            return sL + "regra ligada por OR (" + Texto(rf.dLigacao) +
                   "): cada regra do sistema e um E das duas entradas";
        }
        REGRA r;
        r.iLinha = rf.iLinha;
        std::vector<PROPOSICAO> vtE1;
        for (std::size_t k = 0; k < rf.vtdAnt.size(); ++k) {
            int ix = 0;
            const VARIAVEL& v = b.vtEntradas[k];
            // Terms are counted from 1, so 0 and negative numbers are refused and ix - 1 is a
            // valid index below. The antecedents "2 1" name the second set of the first input and
            // the first set of the second.
            if (!Inteiro(rf.vtdAnt[k], ix) || ix <= 0 || ix > static_cast<int>(v.vtTermos.size())) {
                return sL + "a regra nomeia o conjunto " + Texto(rf.vtdAnt[k]) + " de " + v.sNome +
                       ": o sistema pede um conjunto de cada entrada, sem negacao";
            }
            vtE1.push_back(PROPOSICAO{v.sNome, v.vtTermos[static_cast<std::size_t>(ix - 1)].sNome});
        }
        r.vtvtE.push_back(vtE1);
        // With several outputs each turn overwrites the conclusion, so the last one stays. That
        // does no harm, as Confere refuses a base that has not exactly one output.
        for (std::size_t k = 0; k < rf.vtdCon.size(); ++k) {
            int ix = 0;
            const VARIAVEL& v = b.vtSaidas[k];
            if (!Inteiro(rf.vtdCon[k], ix) || ix <= 0 || ix > static_cast<int>(v.vtTermos.size())) {
                return sL + "a regra conclui o conjunto " + Texto(rf.vtdCon[k]) + " de " + v.sNome +
                       ", que nao existe";
            }
            r.tConclusao = PROPOSICAO{v.sNome, v.vtTermos[static_cast<std::size_t>(ix - 1)].sNome};
        }
        b.vtRegras.push_back(std::move(r));
    }
    return "";
}

// ---- The check against the system ----

// The first point where term t and set iConj of input iEnt differ, looked for over the file's
// declared range and at least over the range the exports declare (every change of the
// system's sets lies inside it). Both are straight lines between their breakpoints and
// constant beyond the outermost, so equal values at every breakpoint of either and at the
// ends make the two the same function there; an open end is looked at far out. true when
// equal.
bool Igual(const TERMO& t, int16_t iEnt, int16_t iConj, double dMin, double dMax, double& dOnde) {
    // The window can only widen: a declared range narrower than the exported one does not reduce
    // what is compared, so a wrong set cannot pass by declaring a small range.
    const double dLo = std::min(dMin, iEnt == 0 ? double{kEXP_AcelMin} : double{kEXP_PosMin});
    const double dHi = std::max(dMax, iEnt == 0 ? double{kEXP_AcelMax} : double{kEXP_PosMax});
    std::vector<double> vt;
    // Drops infinite shoulder ends and breakpoints outside the window, where a difference does not
    // count.
    const auto poe = [&](double x) {
        if (std::isfinite(x) && x >= dLo && x <= dHi) vt.push_back(x);
    };
    poe(dLo);
    poe(dHi);
    double vtdQ[3];
    const int nQ = EXP_Quebras(iEnt, iConj, vtdQ);
    for (int k = 0; k < nQ; ++k) poe(vtdQ[k]);
    // In a point list the even positions hold x and the odd ones degrees, so a step of two is
    // needed to take breakpoints and not heights.
    if (t.iTipo == kPontos) {
        for (std::size_t k = 0; k < t.vtd.size(); k += 2) poe(t.vtd[k]);
    } else {
        for (double d : t.vtd) poe(d);
    }
    // The sort is needed by the tail points below, which take vt[0] as the smallest and vt[n - 1]
    // as the largest. Removing duplicates just saves repeated comparisons.
    std::sort(vt.begin(), vt.end());
    vt.erase(std::unique(vt.begin(), vt.end()), vt.end());
    const std::size_t n = vt.size();
    // Out to an open end: the shapes' tails.
    if (dLo == -kInf) vt.push_back(n ? std::min(vt[0], 0.0) * 2 - 1e9 : -1e9);
    // n was counted before the lower tail was added, so vt[n - 1] is still the largest finite
    // point. If that is 100, the test point is 100 * 2 + 1e9 = 1000000200.
    if (dHi == kInf) vt.push_back(n ? std::max(vt[n - 1], 0.0) * 2 + 1e9 : 1e9);
    for (double x : vt) {
        // Written so that a degree that is no number (a file's infinite slope) differs.
        if (!(std::fabs(Grau(t, x) - EXP_Grau(iEnt, iConj, x)) <= kTolerancia)) {
            dOnde = x;
            return false;
        }
    }
    return true;
}

// The force SF_Forca gives when degree k is 1 and the other four are 0. Asking it for the value
// means the comparison follows that function if its forces change. k must be from 0 to 4.
double Forca(int k) {
    float vtf[5] = {0, 0, 0, 0, 0};
    vtf[k] = 1.0f;
    return SF_Forca(vtf[0], vtf[1], vtf[2], vtf[3], vtf[4]);
}

// Translates in steps that depend on each other: file inputs to system inputs, their terms to the
// system's sets, output terms to forces, and then rules to cells. Returns "" when the table is
// complete. On an error vtiTabela may be partly written or untouched, so it must not be used.
std::string Confere(const BASE& b, int16_t vtiTabela[5][5]) {
    if (b.vtEntradas.size() != 2) {
        return "o arquivo tem " + std::to_string(b.vtEntradas.size()) +
               " entradas; o sistema tem duas (acel e pos)";
    }
    if (b.vtSaidas.size() != 1) {
        return "o arquivo tem " + std::to_string(b.vtSaidas.size()) +
               " saidas; o sistema tem uma (forca)";
    }
    const auto igualNome = [&](const std::string& a, const std::string& z) {
        return b.bSemCaixa ? IguaisSemCaixa(a, z) : a == z;
    };
    // The inputs by their names when they carry the system's, else in their order.
    std::size_t vtixE[2] = {0, 1};
    // The two are swapped only when both names are the system's and stand crossed. If one or both
    // names are foreign, the file's order is taken as it is.
    if (igualNome(b.vtEntradas[0].sNome, EXP_NomeEntrada(1)) &&
        igualNome(b.vtEntradas[1].sNome, EXP_NomeEntrada(0))) {
        vtixE[0] = 1;
        vtixE[1] = 0;
    }
    // Each term of each input: the system's set it is.
    std::vector<int> vtvtConj[2];
    for (int16_t iE = 0; iE < 2; ++iE) {
        const VARIAVEL& v = b.vtEntradas[vtixE[iE]];
        bool vtbTem[5] = {false, false, false, false, false};
        for (const TERMO& t : v.vtTermos) {
            int iAchado = -1;
            // Matches by shape and stops at the first equal set, so a file may give its sets any
            // names and any order.
            for (int16_t k = 0; k < 5 && iAchado < 0; ++k) {
                double dOnde = 0;
                if (Igual(t, iE, k, v.dMin, v.dMax, dOnde)) iAchado = k;
            }
            if (iAchado < 0 && t.iTipo == kOutro) {
                return Linha(t.iLinha) + "o conjunto " + t.sNome + " da entrada " + v.sNome +
                       " e do tipo " + t.sTipo +
                       ": os conjuntos do sistema sao triangulos e ombros de retas";
            }
            if (iAchado < 0) {
                std::string s = Linha(t.iLinha) + "o conjunto " + t.sNome + " (" + t.sTipo +
                                ") da entrada " + v.sNome + " nao e nenhum dos conjuntos de " +
                                EXP_NomeEntrada(iE) + " do sistema";
                // Adds detail when the term bears the name of a system's set but has another
                // shape. Igual is run again to get the first point where the two differ, and both
                // degrees there are printed.
                for (int16_t k = 0; k < 5; ++k) {
                    double dOnde = 0;
                    if (igualNome(t.sNome, pvtcConj[k]) &&
                        !Igual(t, iE, k, v.dMin, v.dMax, dOnde)) {
                        s += ": em " + Texto(dOnde) + " tem grau " + Texto(Grau(t, dOnde)) +
                             ", o " + pvtcConj[k] + " do sistema " + Texto(EXP_Grau(iE, k, dOnde));
                    }
                }
                return s;
            }
            vtvtConj[iE].push_back(iAchado);
            // Two terms of the file may equal the same set; both are kept and lead to the same row
            // or column. What is required is that none of the five is missing, which the loop
            // below checks.
            vtbTem[iAchado] = true;
        }
        for (int16_t k = 0; k < 5; ++k) {
            if (!vtbTem[k]) {
                double vtdQ[3];
                const int nQ = EXP_Quebras(iE, k, vtdQ);
                std::string sQ;
                for (int q = 0; q < nQ; ++q) sQ += (q ? ", " : "") + Texto(vtdQ[q]);
                return "a entrada " + v.sNome + " nao tem o conjunto " + pvtcConj[k] + " (" + sQ +
                       ") de " + EXP_NomeEntrada(iE) + " do sistema";
            }
        }
    }
    // The output's terms: singleton forces of the system.
    const VARIAVEL& vS = b.vtSaidas[0];
    std::vector<int> vtForca;
    for (const TERMO& t : vS.vtTermos) {
        // Once past this test vtd[0] exists, since Configura accepts a constant with exactly one
        // parameter.
        if (t.iTipo != kConstante) {
            return Linha(t.iLinha) + "o conjunto " + t.sNome + " (" + t.sTipo + ") da saida " +
                   vS.sNome + " nao e um valor unico: o sistema tem forcas singulares";
        }
        int iAchado = -1;
        for (int k = 0; k < 5; ++k) {
            if (std::fabs(t.dAltura * t.vtd[0] - Forca(k)) <= kTolerancia) iAchado = k;
        }
        if (iAchado < 0 || !(std::fabs(t.dAltura - 1.0) <= kTolerancia)) {
            return Linha(t.iLinha) + "o conjunto " + t.sNome + " da saida " + vS.sNome + " vale " +
                   Texto(t.dAltura * t.vtd[0]) +
                   ", nenhuma das forcas do sistema (-4000, 1000, 2000, 3000, 12000)";
        }
        // Parallel to the output's terms: position k holds the index of the force that term k
        // stands for.
        vtForca.push_back(iAchado);
    }

    // The rules, cell by cell.
    const auto termo = [&](const VARIAVEL& v, const std::string& s) {
        for (std::size_t k = 0; k < v.vtTermos.size(); ++k) {
            if (igualNome(v.vtTermos[k].sNome, s)) return static_cast<int>(k);
        }
        return -1;
    };
    // -1 marks a cell that no rule has filled yet. The second array holds the line of the rule
    // that filled a cell and is read only for cells already filled, so it needs no starting value.
    int vtiCelula[5][5];
    int vtiLinhaCelula[5][5];
    for (auto& l : vtiCelula) std::fill(l, l + 5, -1);
    for (const REGRA& r : b.vtRegras) {
        const std::string sL = Linha(r.iLinha);
        if (!igualNome(r.tConclusao.sVar, vS.sNome)) {
            return sL + "a regra conclui sobre " + r.tConclusao.sVar + ", que nao e a saida " +
                   vS.sNome;
        }
        const int ixS = termo(vS, r.tConclusao.sTermo);
        if (ixS < 0)
            return sL + "a saida " + vS.sNome + " nao tem o conjunto " + r.tConclusao.sTermo;
        const int k = vtForca[static_cast<std::size_t>(ixS)];
        // Each alternative fills one cell. A rule whose condition is "(acel is A or acel is B) and
        // pos is C" fills two, both with the force k.
        for (const std::vector<PROPOSICAO>& vtE : r.vtvtE) {
            int vtix[2] = {-1, -1};
            for (const PROPOSICAO& p : vtE) {
                int iE = -1;
                for (int e = 0; e < 2; ++e) {
                    if (igualNome(p.sVar, b.vtEntradas[vtixE[e]].sNome)) iE = e;
                }
                if (iE < 0) return sL + "a regra fala de " + p.sVar + ", que nao e uma entrada";
                const VARIAVEL& v = b.vtEntradas[vtixE[iE]];
                const int ixT = termo(v, p.sTermo);
                if (ixT < 0) return sL + "a entrada " + v.sNome + " nao tem o conjunto " + p.sTermo;
                // Naming an input twice is refused even when both mentions are the same set,
                // because vtix has room for one set per input.
                if (vtix[iE] >= 0) {
                    return sL + "a regra nomeia duas vezes a entrada " + v.sNome +
                           " num mesmo E: cada regra do sistema e um conjunto de cada entrada";
                }
                // From the file's term to the system's set, so the cell's indexes no longer depend
                // on the file's naming or order.
                vtix[iE] = vtvtConj[iE][static_cast<std::size_t>(ixT)];
            }
            if (vtix[0] < 0 || vtix[1] < 0) {
                return sL + "a regra nao nomeia a entrada " +
                       b.vtEntradas[vtixE[vtix[0] < 0 ? 0 : 1]].sNome +
                       ": cada regra do sistema e um conjunto de cada entrada";
            }
            int& iC = vtiCelula[vtix[0]][vtix[1]];
            // A cell repeated with the same force is accepted, since under the maximum it changes
            // nothing. A different force is an error, and the earlier rule's line is quoted so
            // that both can be found.
            if (iC >= 0 && iC != k) {
                return sL + "a celula " + pvtcConj[vtix[0]] + "," + pvtcConj[vtix[1]] +
                       " conclui " + pvtcForcas[k] + " e, na linha " +
                       std::to_string(vtiLinhaCelula[vtix[0]][vtix[1]]) + ", " + pvtcForcas[iC] +
                       ": uma tabela da uma saida por celula";
            }
            iC = k;
            vtiLinhaCelula[vtix[0]][vtix[1]] = r.iLinha;
        }
    }
    // Only now can a gap be seen, as the rules may fill the cells in any order.
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            if (vtiCelula[i][j] < 0) {
                return std::string("nenhuma regra para a celula ") + pvtcConj[i] + "," +
                       pvtcConj[j] + " (acel " + pvtcConj[i] + " e pos " + pvtcConj[j] + ")";
            }
            vtiTabela[i][j] = static_cast<int16_t>(vtiCelula[i][j]);
        }
    }
    return "";
}

// ---- The subcommand ----

int Ruim(const std::string& s) {
    fprintf(stderr, "susp: import: %s\nsusp import --help\n", s.c_str());
    // 2 tells a wrong call, such as an unknown extension, from the 1 returned when reading,
    // checking or writing fails.
    return 2;
}

// The rules file's text at its path, through the program's one output writer (PLT_GravaArquivo:
// a descriptor's name through the descriptor, a link followed, a device or a pipe written
// straight, a regular file replaced whole). 0 done; 1 failed, with the message.
int GravaSaida(const char* pvtcArq, const std::string& sTexto) {
    if (PLT_GravaArquivo(pvtcArq, sTexto.data(), sTexto.size()) != 0) {
        fprintf(stderr, "susp: import: %s: %s\n", pvtcArq, std::strerror(errno));
        return 1;
    }
    return 0;
}

// The file whole, or false with errno.
bool LeArquivo(const char* pvtcArq, std::string& s) {
    // Binary mode gives the bytes as they are. Carriage returns are dropped later by Apara and by
    // Lexico.
    FILE* pArq = std::fopen(pvtcArq, "rb");
    if (!pArq) return false;
    char vtc[65536];
    bool bOk = true;
    for (;;) {
        const std::size_t n = std::fread(vtc, 1, sizeof vtc, pArq);
        s.append(vtc, n);
        // Checked after each block, so an endless source stops at most one buffer past the limit
        // and is not read until memory runs out.
        if (static_cast<long>(s.size()) > kTamanhoMaximo) {
            errno = EFBIG;
            bOk = false;
            break;
        }
        // A short read means the end or an error, and ferror tells which. A file whose size is an
        // exact multiple of the buffer takes one more read that returns 0.
        if (n < sizeof vtc) {
            if (std::ferror(pArq)) bOk = false;
            break;
        }
    }
    // fclose may change errno, and the caller prints it, so the value from the failed read or from
    // the size limit is put back afterwards.
    const int iErro = errno;
    std::fclose(pArq);
    errno = iErro;
    return bOk;
}

}  // namespace

// Reads the text and checks it without touching files or printing. Returns 1 with sErro empty and
// the table filled, or 0 with the reason in sErro, in which case the table's contents mean
// nothing.
int16_t IMP_Texto(int16_t iFormato, const std::string& sTexto, int16_t vtiTabela[5][5],
                  std::string& sErro) {
    BASE b;
    switch (iFormato) {
        case EXP_FLL:
            sErro = LeFll(sTexto, b);
            break;
        case EXP_FCL:
            sErro = LeFcl(sTexto, b);
            break;
        // EXP_FIS comes through here, and so would any other value: the format is not validated at
        // this point.
        default:
            sErro = LeFis(sTexto, b);
            break;
    }
    if (sErro.empty()) sErro = Confere(b, vtiTabela);
    return sErro.empty() ? 1 : 0;
}

namespace {

struct PARAMS {
    // Null means that --out was not given and the rules go to standard output.
    const char* pvtcSaida = nullptr;
    OPCOESMOTOR tMotor;
    std::vector<const char*> vtArquivos;
};

const OPC_OPCAO vtOpcoes[] = {
    OPC_Chao<&PARAMS::tMotor>("parametros do chao da sexta linha, 1 a 32767 (60,10)"),
    OPC_Saida<&PARAMS::pvtcSaida>("--out", "ARQ", "escreve em ARQ (sem ele, na saida padrao)"),
};

}  // namespace

const OPC_COMANDO tIMP_Comando = {
    "import",
    "ARQ.fll|ARQ.fcl|ARQ.fis [--ground E,V] [--out ARQ]",
    "Le a tabela de regras de um arquivo do fuzzylite (FLL), da IEC 61131-7 (FCL) ou FIS\n"
    "e a escreve como arquivo de regras (o do comando \"S\"). Os conjuntos de entrada e as\n"
    "forcas de saida devem ser os do sistema; o formato vem da extensao.",
    vtOpcoes,
    OPC_Conta(vtOpcoes),
    "ARQ",
    1,
    OPC_Operandos<&PARAMS::vtArquivos>(),
};

int IMP_Comando(int argc, char** argv) {
    PARAMS p;
    // A result of 0 or more ends the command with that value as its exit code; a negative one lets
    // it go on.
    if (const int r = OPC_Le(tIMP_Comando, argc, argv, &p); r >= 0) return r;
    if (p.vtArquivos.size() > 1) {
        return Ruim("um arquivo so: " + std::string(p.vtArquivos[0]) + " e " + p.vtArquivos[1]);
    }
    const char* pvtcEntrada = p.vtArquivos[0];
    const char* pvtcSaida = p.pvtcSaida;
    // Without --ground the two constants are written, so the last line of the rules file is
    // present in either case.
    const int16_t iMinComp = p.tMotor.bChao ? p.tMotor.tConfig.iChaoMinComp : kSUSP_ChaoMinComp;
    const int16_t iVertVar = p.tMotor.bChao ? p.tMotor.tConfig.iChaoVertVar : kSUSP_ChaoVertVar;
    const std::string sEnt = pvtcEntrada;
    const std::size_t iPonto = sEnt.rfind('.');
    // The text after the last dot; a name without a dot gives an empty one, which matches none of
    // the three formats.
    const std::string sExt = iPonto == std::string::npos ? "" : sEnt.substr(iPonto + 1);
    int16_t iFormato;
    if (IguaisSemCaixa(sExt, "fll")) {
        iFormato = EXP_FLL;
    } else if (IguaisSemCaixa(sExt, "fcl")) {
        iFormato = EXP_FCL;
    } else if (IguaisSemCaixa(sExt, "fis")) {
        iFormato = EXP_FIS;
    } else {
        return Ruim(sEnt + ": o nome deve terminar em .fll, .fcl ou .fis");
    }

    std::string sTexto;
    if (!LeArquivo(pvtcEntrada, sTexto)) {
        fprintf(stderr, "susp: import: %s: %s\n", pvtcEntrada, std::strerror(errno));
        return 1;
    }
    // Left without values on purpose of use: IMP_Texto fills it when it returns 1, and the other
    // outcome leaves the command before the table is read.
    int16_t vtiTabela[5][5];
    std::string sErro;
    if (IMP_Texto(iFormato, sTexto, vtiTabela, sErro) != 1) {
        fprintf(stderr, "susp: import: %s: %s\n", pvtcEntrada, sErro.c_str());
        return 1;
    }

    // The rules file as the key "S" writes it.
    std::string sSaida;
    // Five lines of five force indexes from 0 to 4, with acel's set as the row and pos's as the
    // column, followed by a sixth line with the two ground numbers.
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j)
            sSaida += std::to_string(vtiTabela[i][j]) + (j < 4 ? " " : "\n");
    }
    sSaida += std::to_string(iMinComp) + " " + std::to_string(iVertVar) + "\n";
    if (pvtcSaida) return GravaSaida(pvtcSaida, sSaida);
    // The flush is part of the test because fwrite may succeed with the text still in the buffer;
    // a full disk or a closed pipe would show up after the command had reported success.
    if (std::fwrite(sSaida.data(), 1, sSaida.size(), stdout) != sSaida.size() ||
        std::fflush(stdout) != 0) {
        fprintf(stderr, "susp: import: saida padrao: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
