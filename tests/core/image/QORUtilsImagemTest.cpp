/*
 * Checks the resizing of pictures to JPEG, the reading of kind and size from a header, and the
 * colour conversion. Source pictures are made in memory by Figura or pixel by pixel, Reduz sends
 * them through RedimensionaImagem and decodes the result, and the tests then sample pixels of it
 * through Perto. Identifica wraps the header reading and also checks the stream position. The
 * failing inputs call RedimensionaImagem directly, because Reduz expects success.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "core/utils/QORUtilsImagem.h"
#include "platform/text/Exceptions.h"

namespace {

const QRgb Vermelho = qRgb(220, 20, 20);

// A picture of one colour encoded in the format.
QByteArray Figura(int largura, int altura, const char* formato, QRgb cor = Vermelho) {
    QImage imagem(largura, altura, QImage::Format_RGB32);
    imagem.fill(cor);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 keeps the JPEG loss low, so that the colour comparisons stay within their
    // tolerance.
    EXPECT_TRUE(imagem.save(&buffer, formato, 100));
    return buffer.data();
}

QImage Reduz(const QByteArray& fonte, int largura, int altura, TTipoImagem tipo = tiDesconhecido,
             TColor fundo = clBlack) {
    QBuffer origem;
    origem.setData(fonte);
    origem.open(QIODevice::ReadOnly);
    QBuffer destino;
    destino.open(QIODevice::WriteOnly);
    EXPECT_TRUE(RedimensionaImagem(origem, destino, largura, altura, fundo, tipo));
    // The format is named instead of detected: output in another format would give a null image,
    // whatever the kind of the source was.
    return QImage::fromData(destino.data(), "JPEG");
}

// JPEG is lossy: colours are compared with a tolerance.
bool Perto(QRgb a, QRgb b, int tolerancia = 24) {
    // Each channel is compared by itself, so a difference of 24 in all three still passes while 25
    // in one fails.
    return std::abs(qRed(a) - qRed(b)) <= tolerancia && std::abs(qGreen(a) - qGreen(b)) <= tolerancia &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerancia;
}

TInfoImagem Identifica(const QByteArray& dados) {
    QBuffer fluxo;
    fluxo.setData(dados);
    fluxo.open(QIODevice::ReadOnly);
    fluxo.seek(0);
    const TInfoImagem info = IdentificaImagem(fluxo);
    // Identification has to leave the stream at the start, so that a caller can go on to decode
    // the same stream.
    EXPECT_EQ(fluxo.pos(), 0);
    return info;
}

}  // namespace

TEST(RedimensionaImagem, SmallPictureIsCentredOnTheFillColour) {
    for (const char* formato : {"BMP", "PNG", "JPEG"}) {
        SCOPED_TRACE(formato);
        // No kind is passed, so the resizing has to find it from the data. The margins are (200 -
        // 100) / 2 = 50 and (200 - 50) / 2 = 75.
        const QImage resultado = Reduz(Figura(100, 50, formato), 200, 200);
        ASSERT_EQ(resultado.size(), QSize(200, 200));
        EXPECT_TRUE(Perto(resultado.pixel(100, 100), Vermelho));  // the picture, at (50, 75) to (150, 125)
        EXPECT_TRUE(Perto(resultado.pixel(55, 80), Vermelho));
        EXPECT_TRUE(Perto(resultado.pixel(145, 120), Vermelho));
        EXPECT_TRUE(Perto(resultado.pixel(100, 60), qRgb(0, 0, 0)));  // above it: the fill colour
        EXPECT_TRUE(Perto(resultado.pixel(40, 100), qRgb(0, 0, 0)));
        EXPECT_TRUE(Perto(resultado.pixel(100, 135), qRgb(0, 0, 0)));
    }
}

TEST(RedimensionaImagem, OddMarginsRoundDown) {
    // 101 x 51 into 200 x 200: left 49, top 74. The fill colour is given as 0x00BBGGRR (blue here).
    const QImage resultado = Reduz(Figura(101, 51, "PNG", qRgb(255, 255, 255)), 200, 200, tiPNG, 0xFF0000);
    // The picture covers x 49 to 149 and y 74 to 124. The samples keep a few pixels away from
    // these edges, where JPEG mixes the two colours.
    EXPECT_TRUE(Perto(resultado.pixel(45, 100), qRgb(0, 0, 255)));
    EXPECT_TRUE(Perto(resultado.pixel(52, 100), qRgb(255, 255, 255)));
    EXPECT_TRUE(Perto(resultado.pixel(147, 100), qRgb(255, 255, 255)));
    EXPECT_TRUE(Perto(resultado.pixel(154, 100), qRgb(0, 0, 255)));
    EXPECT_TRUE(Perto(resultado.pixel(100, 70), qRgb(0, 0, 255)));
    EXPECT_TRUE(Perto(resultado.pixel(100, 77), qRgb(255, 255, 255)));
}

TEST(RedimensionaImagem, TooWidePictureIsStretchedOverTheWholeCanvas) {
    // 400 x 100 into 200 x 200: both directions take the target size, no fill colour remains.
    QImage listras(400, 100, QImage::Format_RGB32);
    // Two bands that meet at y 50 of 100, so after stretching to a height of 200 they meet at y
    // 100. A picture scaled in proportion would be 200 x 50 and leave fill colour at the top and
    // bottom.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            listras.setPixel(x, y, y < 50 ? qRgb(0, 200, 0) : qRgb(0, 0, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    listras.save(&buffer, "PNG");
    // White fill differs from both bands, so any of it left at the sampled corners fails the
    // comparison.
    const QImage resultado = Reduz(buffer.data(), 200, 200, tiDesconhecido, 0xFFFFFF);
    ASSERT_EQ(resultado.size(), QSize(200, 200));
    EXPECT_TRUE(Perto(resultado.pixel(2, 2), qRgb(0, 200, 0)));
    EXPECT_TRUE(Perto(resultado.pixel(197, 50), qRgb(0, 200, 0)));
    EXPECT_TRUE(Perto(resultado.pixel(2, 197), qRgb(0, 0, 200)));
    EXPECT_TRUE(Perto(resultado.pixel(197, 150), qRgb(0, 0, 200)));
}

TEST(RedimensionaImagem, SameSizeIsCopiedOneToOne) {
    QImage xadrez(32, 32, QImage::Format_RGB32);
    // Squares of 8 pixels: (3, 3) gives 0 + 0, even and black; (11, 3) gives 1 + 0, odd and white;
    // (28, 28) gives 3 + 3, even and black. A shifted or scaled copy would move these squares.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            xadrez.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    xadrez.save(&buffer, "BMP");
    // The red fill matches neither colour of the board, so it would show up if the picture did not
    // cover the canvas.
    const QImage resultado = Reduz(buffer.data(), 32, 32, tiBMP, 0x0000FF);
    EXPECT_TRUE(Perto(resultado.pixel(3, 3), qRgb(0, 0, 0), 40));
    EXPECT_TRUE(Perto(resultado.pixel(11, 3), qRgb(255, 255, 255), 40));
    EXPECT_TRUE(Perto(resultado.pixel(28, 28), qRgb(0, 0, 0), 40));
}

TEST(RedimensionaImagem, UnknownKindsGiveFalseAndWriteNothing) {
    // The length is given because the header holds zero bytes, at which a plain string constructor
    // would stop.
    const QByteArray cabecalhoGif("GIF89a\x0A\x00\x0A\x00\x00\x00\x00", 13);
    const QByteArray casos[] = {QByteArray("texto qualquer"), cabecalhoGif};
    for (const QByteArray& fonte : casos) {
        QBuffer origem;
        origem.setData(fonte);
        origem.open(QIODevice::ReadOnly);
        QBuffer destino;
        destino.open(QIODevice::WriteOnly);
        // GIF data is refused here although IdentificaImagem recognises it: knowing a kind does
        // not mean that it can be resized.
        EXPECT_FALSE(RedimensionaImagem(origem, destino, 50, 50, clBlack, tiDesconhecido));
        EXPECT_TRUE(destino.data().isEmpty());
    }
    // A kind passed by the caller that does not match the data.
    QBuffer origem;
    origem.setData(Figura(10, 10, "PNG"));
    origem.open(QIODevice::ReadOnly);
    QBuffer destino;
    destino.open(QIODevice::WriteOnly);
    // The passed kind decides, not the data: this PNG is valid, yet tiGIF makes the call return
    // false.
    EXPECT_FALSE(RedimensionaImagem(origem, destino, 50, 50, clBlack, tiGIF));
    EXPECT_TRUE(destino.data().isEmpty());
}

TEST(RedimensionaImagem, PictureTheDecoderCannotReadRaisesAndWritesNothing) {
    // These differ from the kinds that give false: here the kind is one that can be resized, found
    // from the signature or passed by the caller, and the decoding itself fails. Callers therefore
    // have to handle both a false result and an Exception.
    const struct {
        QByteArray fonte;
        TTipoImagem tipo;
    } casos[] = {{QByteArray("\x89PNG\r\n\x1A\n lixo", 13), tiDesconhecido},
                 {QByteArray("\xFF\xD8\xFF lixo", 8), tiDesconhecido},
                 {QByteArray("texto qualquer"), tiJPEG},
                 {QByteArray(), tiJPEG},
                 {Figura(10, 10, "PNG"), tiJPEG},
                 {Figura(10, 10, "JPEG").left(40), tiJPEG}};
    for (const auto& caso : casos) {
        QBuffer origem;
        origem.setData(caso.fonte);
        origem.open(QIODevice::ReadOnly);
        QBuffer destino;
        destino.open(QIODevice::WriteOnly);
        EXPECT_THROW(RedimensionaImagem(origem, destino, 50, 50, clBlack, caso.tipo), Exception)
            << caso.fonte.left(8).toHex().toStdString();
        // Nothing may reach the target before the decoding has succeeded, or a caller would be
        // left with a partial file.
        EXPECT_TRUE(destino.data().isEmpty());
    }
}

TEST(IdentificaImagem, KindAndSizeFromTheHeader) {
    struct Caso {
        QByteArray dados;
        TTipoImagem tipo;
        int largura, altura;
    };
    // The hand-written headers use the same size as the pictures: 37 is 0x25 and 21 is 0x15. GIF
    // stores the width first with the low byte leading (25 00 15 00), JPEG the height first with
    // the high byte leading (00 15 00 25). Where the signature matches but the header is too
    // short, the kind is still given and the size stays 0 x 0.
    const Caso casos[] = {
        {Figura(37, 21, "BMP"), tiBMP, 37, 21},
        {Figura(37, 21, "PNG"), tiPNG, 37, 21},
        {Figura(37, 21, "JPEG"), tiJPEG, 37, 21},
        {QByteArray("GIF89a\x25\x00\x15\x00\x00\x00\x00\x00\x00\x00", 16), tiGIF, 37, 21},
        // A progressive JPEG (frame marker FF C2) is recognised without a size.
        {QByteArray("\xFF\xD8\xFF\xC2\x00\x0B\x08\x00\x15\x00\x25\x01\x01\x11\x00", 15), tiJPEG, 0, 0},
        {QByteArray("\x89PNG\r\n\x1A\n", 8), tiPNG, 0, 0},
        {QByteArray("\x89PNx"), tiDesconhecido, 0, 0},
        {QByteArray("BM"), tiBMP, 0, 0},
        {QByteArray("ZZ"), tiDesconhecido, 0, 0},
        {QByteArray(), tiDesconhecido, 0, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.dados.left(4).toHex().toStdString());
        const TInfoImagem info = Identifica(caso.dados);
        EXPECT_EQ(info.Tipo, caso.tipo);
        EXPECT_EQ(info.Largura, caso.largura);
        EXPECT_EQ(info.Altura, caso.altura);
    }
}

TEST(CorParaRgb, WindowsColourValueIsBlueGreenRed) {
    EXPECT_EQ(CorParaRgb(0x0000FF), qRgb(255, 0, 0));
    EXPECT_EQ(CorParaRgb(0x00FF00), qRgb(0, 255, 0));
    // The low byte is red: 0x123456 splits into blue 0x12, green 0x34 and red 0x56.
    EXPECT_EQ(CorParaRgb(0x123456), qRgb(0x56, 0x34, 0x12));
    // The value is 0x8000000F as 32 bits, so its top byte is 0x80 and must not be taken over as
    // the alpha.
    EXPECT_EQ(qAlpha(CorParaRgb(-2147483633)), 255);  // a system colour is opaque too
}
