#pragma once
// Picture shrinking: a BMP, JPEG or PNG picture held in a stream becomes a JPEG of a fixed size,
// resampled with a Lanczos-3 kernel onto a canvas of the fill colour. And the recognition of a
// picture's kind and size from its header.

#include <QIODevice>
#include <QRgb>
#include <QtGlobal>

enum TTipoImagem : quint8 { tiDesconhecido = 0, tiBMP = 1, tiGIF = 2, tiJPEG = 3, tiPNG = 4 };

struct TInfoImagem {
    TTipoImagem Tipo = tiDesconhecido;
    qint32 Largura = 0;
    qint32 Altura = 0;
};

// A colour value 0x00BBGGRR, or a system colour (negative, its low byte the system-colour index).
using TColor = qint32;
constexpr TColor clBlack = 0x000000;

// Reads the picture at the source's position and writes the JPEG at the destination's position.
// False, with nothing written, when the kind is unknown, GIF (no decoder here) or the size is not
// positive; a picture its decoder cannot read raises Exception, with nothing written.
bool RedimensionaImagem(QIODevice& Origem, QIODevice& Destino, int Largura, int Altura, TColor CorFundo,
                        TTipoImagem Tipo = tiDesconhecido);
// Kind and size from the header; the stream's position is put back. Never fails on short input.
TInfoImagem IdentificaImagem(QIODevice& Fluxo);
// The opaque ARGB value of a colour.
QRgb CorParaRgb(TColor Cor);
