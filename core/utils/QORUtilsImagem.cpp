/*
 * Turns a picture from one stream into a fixed-size JPEG in another, and tells a picture's kind
 * and size from its header bytes. For resizing, the kind chooses the decoder, the decoded picture
 * becomes 32-bit, its place on the canvas is computed, two weighted passes resample it to that
 * place, and the result is copied over a canvas of the fill colour and encoded. The header readers
 * count on the stream standing at the picture's first byte, so the recogniser puts the position
 * back between its steps. Sizes stay 0 when a header is short or not of the expected form.
 */
#include "core/utils/QORUtilsImagem.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QRect>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/text/Exceptions.h"

namespace {

constexpr int QualidadeJpeg = 80;
constexpr double RaioLanczos = 3.0;

// ---- header reading ----

QByteArray Le(QIODevice& fluxo, qint64 quantidade) {
    // Near the stream's end this yields fewer bytes than asked for, so the size must be compared
    // before numbers are taken from the result.
    return fluxo.read(quantidade);
}

// These four helpers fix the byte order whatever the machine's own is, and check no bounds:
// posicao plus the value's width must lie within dados.
quint16 Le16Little(const QByteArray& dados, int posicao) {
    return qFromLittleEndian<quint16>(dados.constData() + posicao);
}
qint32 Le32Little(const QByteArray& dados, int posicao) {
    return qFromLittleEndian<qint32>(dados.constData() + posicao);
}
quint16 Le16Big(const QByteArray& dados, int posicao) {
    return qFromBigEndian<quint16>(dados.constData() + posicao);
}
quint32 Le32Big(const QByteArray& dados, int posicao) {
    return qFromBigEndian<quint32>(dados.constData() + posicao);
}

// Leaves the stream three bytes further on, or up to eight for a PNG start, the one case that
// reads the rest of its signature.
TTipoImagem TipoPelaAssinatura(QIODevice& fluxo) {
    const QByteArray inicio = Le(fluxo, 3);
    if (inicio == "GIF")
        return tiGIF;
    if (inicio == QByteArray("\xFF\xD8\xFF", 3))
        return tiJPEG;
    if (inicio == QByteArray("\x89\x50\x4E", 3))
        return Le(fluxo, 5) == QByteArray("\x47\x0D\x0A\x1A\x0A", 5) ? tiPNG : tiDesconhecido;
    if (inicio.startsWith("BM"))
        return tiBMP;
    return tiDesconhecido;
}

void TamanhoBmp(QIODevice& fluxo, TInfoImagem& info) {
    const QByteArray cabecalhos = Le(fluxo, 14 + 40);
    if (cabecalhos.size() < 14 + 40)
        return;
    info.Largura = Le32Little(cabecalhos, 14 + 4);
    info.Altura = Le32Little(cabecalhos, 14 + 8);
}

void TamanhoGif(QIODevice& fluxo, TInfoImagem& info) {
    const QByteArray cabecalho = Le(fluxo, 16);
    if (cabecalho.size() < 16)
        return;
    info.Largura = Le16Little(cabecalho, 6);
    info.Altura = Le16Little(cabecalho, 8);
}

// Walks the segments up to the baseline frame marker FF C0; other frame kinds give no size.
void TamanhoJpeg(QIODevice& fluxo, TInfoImagem& info) {
    // Steps over the start marker, which has no length field, so that each read of four bytes
    // yields a marker and its segment's length.
    Le(fluxo, 2);
    for (;;) {
        const QByteArray segmento = Le(fluxo, 4);
        if (segmento.size() < 4)
            return;
        if (static_cast<quint8>(segmento[0]) == 0xFF && static_cast<quint8>(segmento[1]) == 0xC0) {
            const QByteArray quadro = Le(fluxo, 5);
            if (quadro.size() < 5)
                return;
            info.Altura = Le16Big(quadro, 1);
            info.Largura = Le16Big(quadro, 3);
            return;
        }
        // The stored length counts its own two bytes, which are already read: a length of 16
        // leaves 14 to skip. A length below 2 is invalid and ends the walk.
        const int pular = Le16Big(segmento, 2) - 2;
        if (pular < 0 || Le(fluxo, pular).size() < pular)
            return;
    }
}

void TamanhoPng(QIODevice& fluxo, TInfoImagem& info) {
    // After the signature come the first chunk's length and type; the size is taken only from a
    // 13-byte IHDR, which opens with width and height.
    Le(fluxo, 8);
    const QByteArray comprimento = Le(fluxo, 4);
    if (comprimento.size() < 4 || Le32Big(comprimento, 0) != 13)
        return;
    if (Le(fluxo, 4).toUpper() != "IHDR")
        return;
    const QByteArray ihdr = Le(fluxo, 13);
    if (ihdr.size() < 13)
        return;
    info.Largura = static_cast<qint32>(Le32Big(ihdr, 0));
    info.Altura = static_cast<qint32>(Le32Big(ihdr, 4));
}

// ---- resampling ----

double Lanczos3(double x) {
    // The weight is 1 at distance 0, where the formula would divide 0 by 0, and practically 0 at
    // the other whole distances. Between 1 and 2 it is negative, about -0.135 at 1.5, so weighted
    // sums can leave the range 0 to 255.
    x = std::fabs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= RaioLanczos)
        return 0.0;
    const double px = std::numbers::pi * x;
    return RaioLanczos * std::sin(px) * std::sin(px / RaioLanczos) / (px * px);
}

// The source pixels that make up one destination pixel: Pesos[i] is the weight of source pixel
// Primeiro + i.
struct TContribuicao {
    int Primeiro = 0;
    std::vector<double> Pesos;
};

// Weights of every destination pixel along one axis; when shrinking, the kernel widens so that it
// covers three destination pixels on each side.
std::vector<TContribuicao> Contribuicoes(int origem, int destino) {
    const double escala = static_cast<double>(destino) / origem;
    const double alcance = escala < 1.0 ? RaioLanczos / escala : RaioLanczos;
    const double fator = std::min(escala, 1.0);
    std::vector<TContribuicao> lista(static_cast<size_t>(destino));
    for (int d = 0; d < destino; ++d) {
        // Matches pixel centres, not edges. Shrinking 6 pixels to 3 gives scale 0.5 and reach 6;
        // destination pixel 0 then has its centre at 0.5 and spans sources -5 to 6, of which 0 to
        // 5 exist.
        const double centro = (d + 0.5) / escala - 0.5;
        const int primeiro = static_cast<int>(std::ceil(centro - alcance));
        const int ultimo = static_cast<int>(std::floor(centro + alcance));
        TContribuicao& c = lista[static_cast<size_t>(d)];
        c.Primeiro = std::clamp(primeiro, 0, origem - 1);
        const int fim = std::clamp(ultimo, 0, origem - 1);
        c.Pesos.assign(static_cast<size_t>(fim - c.Primeiro + 1), 0.0);
        double soma = 0.0;
        for (int s = primeiro; s <= ultimo; ++s) {
            const double peso = Lanczos3((s - centro) * fator);
            // Positions outside the picture add their weight to the nearest edge pixel, as if the
            // edge were repeated: in that example -5 to 0 all land in slot 0.
            c.Pesos[static_cast<size_t>(std::clamp(s, 0, origem - 1) - c.Primeiro)] += peso;
            soma += peso;
        }
        // Scales the weights to a sum of 1, so that an evenly coloured area keeps its colour.
        if (soma != 0.0)
            for (double& peso : c.Pesos)
                peso /= soma;
    }
    return lista;
}

// Negative weights can carry a sum past either end, and without the clamp the cast to eight bits
// would wrap around.
quint8 Canal(double valor) {
    return static_cast<quint8>(std::clamp(std::lround(valor), 0L, 255L));
}

// Resamples the 32-bit source to largura x altura; four channels as doubles between passes.
QImage Reamostra(const QImage& origem, int largura, int altura) {
    const int w0 = origem.width();
    const int h0 = origem.height();
    const auto colunas = Contribuicoes(w0, largura);
    const auto linhas = Contribuicoes(h0, altura);
    // The first pass changes only the width, the second only the height. The buffer holds alpha,
    // red, green and blue per pixel, not yet rounded, so rounding happens once, at the end; 400 x
    // 300 to 100 x 75 takes 300 * 100 * 4 = 120000 doubles.
    std::vector<double> intermediaria(static_cast<size_t>(h0) * largura * 4);
    for (int y = 0; y < h0; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(origem.constScanLine(y));
        for (int x = 0; x < largura; ++x) {
            const TContribuicao& c = colunas[static_cast<size_t>(x)];
            double a = 0, r = 0, g = 0, b = 0;
            for (size_t i = 0; i < c.Pesos.size(); ++i) {
                const QRgb p = pixels[c.Primeiro + static_cast<int>(i)];
                a += c.Pesos[i] * qAlpha(p);
                r += c.Pesos[i] * qRed(p);
                g += c.Pesos[i] * qGreen(p);
                b += c.Pesos[i] * qBlue(p);
            }
            double* alvo = &intermediaria[(static_cast<size_t>(y) * largura + x) * 4];
            alvo[0] = a, alvo[1] = r, alvo[2] = g, alvo[3] = b;
        }
    }
    QImage resultado(largura, altura, QImage::Format_ARGB32);
    for (int y = 0; y < altura; ++y) {
        const TContribuicao& c = linhas[static_cast<size_t>(y)];
        auto* pixels = reinterpret_cast<QRgb*>(resultado.scanLine(y));
        for (int x = 0; x < largura; ++x) {
            double canais[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < c.Pesos.size(); ++i) {
                const double* fonte =
                    &intermediaria[(static_cast<size_t>(c.Primeiro + static_cast<int>(i)) * largura + x) * 4];
                for (int k = 0; k < 4; ++k)
                    canais[k] += c.Pesos[i] * fonte[k];
            }
            pixels[x] = qRgba(Canal(canais[1]), Canal(canais[2]), Canal(canais[3]), Canal(canais[0]));
        }
    }
    return resultado;
}

const char* FormatoDe(TTipoImagem tipo) {
    switch (tipo) {
        case tiBMP:
            return "BMP";
        case tiJPEG:
            return "JPEG";
        case tiPNG:
            return "PNG";
        case tiGIF:
        case tiDesconhecido:
            break;
    }
    return nullptr;
}

// Where the picture goes on the canvas: stretched over all of it when it is too wide or too tall,
// else centred at its own size.
QRect Destino(int largura, int altura, int w0, int h0) {
    // One side too large is enough to give both sides the canvas size, so proportions may change:
    // 300 x 50 on 100 x 100 fills the canvas, while 40 x 20 keeps its size at (30, 40). The
    // rectangle stays within the canvas, which the copying loops rely on.
    const bool estica = largura < w0 || h0 > altura;
    const int w = estica ? largura : w0;
    const int h = estica ? altura : h0;
    return QRect((largura - w) / 2, (altura - h) / 2, w, h);
}

QPalette::ColorRole PapelDaCorDeSistema(int indice) {
    switch (indice) {
        case 4:
            return QPalette::Window;  // menu
        case 5:
            return QPalette::Base;  // window
        case 7:
            return QPalette::WindowText;  // menu text
        case 8:
            return QPalette::Text;  // window text
        case 13:
            return QPalette::Highlight;  // highlight
        case 14:
            return QPalette::HighlightedText;  // highlight text
        case 15:
            return QPalette::Button;  // button face
        case 16:
            return QPalette::Dark;  // button shadow
        case 18:
            return QPalette::ButtonText;  // button text
        case 20:
            return QPalette::Light;  // button highlight
        case 23:
            return QPalette::ToolTipText;  // info text
        case 24:
            return QPalette::ToolTipBase;  // info background
        default:
            return QPalette::Window;
    }
}

}  // namespace

QRgb CorParaRgb(TColor Cor) {
    if (Cor < 0) {
        // The application palette needs a GUI application; without one, a palette built from light
        // grey takes its place.
        const QPalette paleta = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::palette()
                                    : QPalette(Qt::lightGray);
        return paleta.color(PapelDaCorDeSistema(Cor & 0xFF)).rgb() | 0xFF000000u;
    }
    // The low byte is red: 0x00FF8000 gives red 0, green 128 and blue 255.
    return qRgb(Cor & 0xFF, (Cor >> 8) & 0xFF, (Cor >> 16) & 0xFF);
}

TInfoImagem IdentificaImagem(QIODevice& Fluxo) {
    const qint64 posicao = Fluxo.pos();
    TInfoImagem info;
    info.Tipo = TipoPelaAssinatura(Fluxo);
    Fluxo.seek(posicao);
    if (info.Tipo == tiDesconhecido)
        return info;
    switch (info.Tipo) {
        case tiBMP:
            TamanhoBmp(Fluxo, info);
            break;
        case tiGIF:
            TamanhoGif(Fluxo, info);
            break;
        case tiJPEG:
            TamanhoJpeg(Fluxo, info);
            break;
        case tiPNG:
            TamanhoPng(Fluxo, info);
            break;
        case tiDesconhecido:
            break;
    }
    Fluxo.seek(posicao);
    return info;
}

bool RedimensionaImagem(QIODevice& Origem, QIODevice& Destino, int Largura, int Altura, TColor CorFundo,
                        TTipoImagem Tipo) {
    // Detection puts the stream's position back, so the read below still gets the picture from its
    // first byte.
    if (Tipo == tiDesconhecido)
        Tipo = IdentificaImagem(Origem).Tipo;
    const char* formato = FormatoDe(Tipo);
    if (!formato || Largura <= 0 || Altura <= 0)
        return false;
    QBuffer dados;
    dados.setData(Origem.readAll());
    dados.open(QIODevice::ReadOnly);
    QImageReader leitor(&dados, formato);
    const QImage lida = leitor.read();
    if (lida.isNull())
        throw Exception(QStringLiteral("The %1 picture cannot be read: %2")
                            .arg(QLatin1String(formato), leitor.errorString()));
    // Reamostra reads the scan lines as QRgb, which needs this 32-bit format.
    const QImage origem = lida.convertToFormat(QImage::Format_ARGB32);

    QImage tela(Largura, Altura, QImage::Format_RGB32);
    tela.fill(CorParaRgb(CorFundo));
    // The parameter Destino hides the function of the same name, hence the leading ::.
    const QRect alvo = ::Destino(Largura, Altura, origem.width(), origem.height());
    const QImage desenho = Reamostra(origem, alvo.width(), alvo.height());
    // Opaque copy: the picture's pixels replace the canvas, nothing is blended.
    for (int y = 0; y < alvo.height(); ++y) {
        const auto* fonte = reinterpret_cast<const QRgb*>(desenho.constScanLine(y));
        auto* linha = reinterpret_cast<QRgb*>(tela.scanLine(alvo.top() + y)) + alvo.left();
        for (int x = 0; x < alvo.width(); ++x)
            linha[x] = fonte[x] | 0xFF000000u;
    }
    // Encoding goes to memory first, so a failed encoding leaves the destination untouched.
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    if (!tela.save(&jpeg, "JPEG", QualidadeJpeg))
        return false;
    Destino.write(jpeg.data());
    return true;
}
