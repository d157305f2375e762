// Reads a recorded GIF back with giflib and lays its images one over the other as a player
// does (no disposal, transparent pixels show what is below), giving the picture after each
// image with its rectangle and delay.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gif {

struct IMAGEM {
    int x, y, iLarg, iAlt;
    int iAtraso;                   // hundredths of a second
    int iTransp;                   // transparent colour number, -1 for none
    int iDescarte;                 // disposal method
    std::vector<uint8_t> vtuTela;  // 640 x 480 colour numbers after this image
};

struct FILME {
    std::string sErro;  // empty when read
    int iLarg = 0, iAlt = 0;
    std::vector<uint8_t> vtuPaleta;  // R, G, B of the global colour table
    bool bLaco = false;              // NETSCAPE2.0 block with loop count 0
    std::vector<IMAGEM> vtImagens;
};

inline FILME Le(const std::string& sArq) {
    FILME f;
    int iErro = 0;
    GifFileType* p = DGifOpenFileName(sArq.c_str(), &iErro);
    if (!p) {
        f.sErro = "open: " + std::string(GifErrorString(iErro));
        return f;
    }
    if (DGifSlurp(p) != GIF_OK) {
        f.sErro = "slurp: " + std::string(GifErrorString(p->Error));
        DGifCloseFile(p, &iErro);
        return f;
    }
    f.iLarg = p->SWidth;
    f.iAlt = p->SHeight;
    if (p->SColorMap) {
        for (int i = 0; i < p->SColorMap->ColorCount; ++i) {
            const GifColorType& c = p->SColorMap->Colors[i];
            f.vtuPaleta.insert(f.vtuPaleta.end(), {c.Red, c.Green, c.Blue});
        }
    }
    std::vector<uint8_t> vtuTela(static_cast<size_t>(f.iLarg) * f.iAlt, p->SBackGroundColor);
    for (int i = 0; i < p->ImageCount; ++i) {
        const SavedImage& s = p->SavedImages[i];
        for (int b = 0; b + 1 < s.ExtensionBlockCount; ++b) {
            const ExtensionBlock& e = s.ExtensionBlocks[b];
            const ExtensionBlock& d = s.ExtensionBlocks[b + 1];
            if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
                std::string(reinterpret_cast<char*>(e.Bytes), 11) == "NETSCAPE2.0" &&
                d.ByteCount == 3 && d.Bytes[0] == 1 && d.Bytes[1] == 0 && d.Bytes[2] == 0)
                f.bLaco = true;
        }
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(p, i, &gcb);
        IMAGEM m;
        m.x = s.ImageDesc.Left;
        m.y = s.ImageDesc.Top;
        m.iLarg = s.ImageDesc.Width;
        m.iAlt = s.ImageDesc.Height;
        m.iAtraso = gcb.DelayTime;
        m.iTransp = gcb.TransparentColor;
        m.iDescarte = gcb.DisposalMode;
        for (int y = 0; y < m.iAlt; ++y) {
            for (int x = 0; x < m.iLarg; ++x) {
                const uint8_t u = s.RasterBits[y * m.iLarg + x];
                if (u != m.iTransp) vtuTela[(m.y + y) * f.iLarg + m.x + x] = u;
            }
        }
        m.vtuTela = vtuTela;
        f.vtImagens.push_back(std::move(m));
    }
    DGifCloseFile(p, &iErro);
    return f;
}

}  // namespace gif
