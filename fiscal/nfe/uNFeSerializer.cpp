#include "fiscal/nfe/uNFeSerializer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/utils/QORUtilsTexto.h"
#include "fiscal/nfe/uNFeCarga.h"
#include "fiscal/nfe/uNFeEscrita.h"
#include "fiscal/nfe/uNFeLeitor400.h"
#include "fiscal/nfe/uNFeLeitorAnterior.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/text/Exceptions.h"

namespace {

const QString kErroMontarNota = QStringLiteral("Erro ao montar Nota");
const QString kVersaoNaoSuportada =
    QStringLiteral("Versão de layout da NF-e não suportada pelo gerador de XML");

// The CFOPs of exports, with "7***" standing for every CFOP that begins with 7.
const QString kCFOPsExportacao = QStringLiteral("1501;2501;5501;5502;5504;5505;6501;6502;6504;6505;7***");

// A byte-order mark selects UTF-8 or UTF-16; without one the file is in the ANSI code page.
QString DecodificaTexto(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    }
    return QString::fromLatin1(bytes);
}

// Nearly every invoice is ASCII throughout, which is found 128 bytes at a time and then 16 at a time:
// the library checks the bytes from the first block that holds one beyond ASCII. Each piece is
// loaded straight into a register, not copied through the stack.
using TBloco = unsigned char __attribute__((vector_size(16)));
constexpr qsizetype kBloco = sizeof(TBloco);

TBloco Bloco(const char* p) {
    TBloco bloco;
    std::memcpy(&bloco, p, sizeof bloco);
    return bloco;
}

bool AlemDeAscii(TBloco bloco) {
    std::uint64_t metades[2];
    std::memcpy(metades, &bloco, sizeof metades);
    return ((metades[0] | metades[1]) & 0x8080808080808080ULL) != 0;
}

bool Utf8Valido(QByteArrayView bytes) {
    constexpr qsizetype kBlocosPorPasso = 8;
    const char* p = bytes.data();
    const char* const fim = p + bytes.size();
    for (; fim - p >= kBlocosPorPasso * kBloco; p += kBlocosPorPasso * kBloco) {
        TBloco juntos = Bloco(p);
        for (qsizetype i = 1; i < kBlocosPorPasso; ++i) {
            juntos |= Bloco(p + i * kBloco);
        }
        if (AlemDeAscii(juntos)) {
            break;
        }
    }
    for (; fim - p >= kBloco && !AlemDeAscii(Bloco(p)); p += kBloco) {
    }
    return QByteArrayView(p, fim - p).isValidUtf8();
}

// The bytes of a file as XML allows them, made ready for the reader: UTF-16 with its byte-order
// mark becomes UTF-8; anything else must already be UTF-8, which the reader takes as it stands (it
// would keep a stray byte as a replacement character in the invoice's texts). A document type
// declaration is refused: an NF-e has none, and its entities must never be expanded nor fetched.
// Returns the reason of a refusal, empty when the bytes may be read.
QString PreparaBytes(QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return QStringLiteral("o arquivo está vazio.");
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decodificador(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                                  : QStringDecoder::Utf16BE);
        const QString texto = decodificador.decode(QByteArrayView(bytes).sliced(2));
        if (decodificador.hasError() || !texto.isValidUtf16()) {
            return QStringLiteral("o arquivo não é UTF-16 válido.");
        }
        bytes = texto.toUtf8();
    } else if (!Utf8Valido(bytes)) {
        return QStringLiteral("o arquivo não é UTF-8 válido.");
    }
    // Only the prolog may hold the declaration: declarations, processing instructions, comments.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size()) {
        const char c = bytes.at(i);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        const QByteArrayView resto = QByteArrayView(bytes).sliced(i);
        const char* fim = resto.startsWith("<?") ? "?>" : resto.startsWith("<!--") ? "-->" : nullptr;
        if (fim == nullptr) {
            if (resto.startsWith("<!DOCTYPE")) {
                return QStringLiteral("o XML tem uma declaração DOCTYPE, que uma NF-e não pode ter.");
            }
            break;
        }
        const qsizetype fechamento = bytes.indexOf(fim, i + 2);
        if (fechamento < 0) {
            break;
        }
        i = fechamento + static_cast<qsizetype>(std::strlen(fim));
    }
    return {};
}

QStringList Linhas(const QString& texto) {
    QString normalizado = texto;
    normalizado.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalizado.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList linhas = normalizado.split(QLatin1Char('\n'));
    if (!linhas.isEmpty() && linhas.last().isEmpty()) {
        linhas.removeLast();  // the break that ends the last line opens no new line
    }
    return linhas;
}

}  // namespace

TNFeSerializer::TNFeSerializer() {
    CarregaNT2016001();
}

TNFeSerializer::TNFeSerializer(TSoLeitura) {}

TNFeSerializer::~TNFeSerializer() = default;

QString TNFeSerializer::ArquivoNT2016001() {
    // Beside the running executable, whose folder does not change while the process runs.
    static const QString arquivo =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/NT2016-001.csv");
    return arquivo;
}

QHash<QString, QString> TNFeSerializer::CarregaTabela(const QString& arquivo) {
    QHash<QString, QString> tabela;
    if (!QFileInfo::exists(arquivo)) {
        return tabela;
    }
    QFile file(arquivo);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(arquivo, file.errorString()));
    }
    const QStringList linhas = Linhas(DecodificaTexto(file.readAll()));
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QStringList partes = linhas.at(i).split(QLatin1Char(';'));
        if (partes.size() == 2) {
            tabela.insert(partes.at(0), partes.at(1));
        }
    }
    return tabela;
}

QHash<QString, QString> TNFeSerializer::TabelaAtual(const QString& arquivo) {
    struct Carimbo {
        QString arquivo;
        bool existe = false;
        QDateTime modificado;
        qint64 tamanho = -1;
        bool operator==(const Carimbo&) const = default;
    };
    static QMutex mutex;
    static std::optional<Carimbo> carimboLido;
    static QHash<QString, QString> tabela;
    const QFileInfo info(arquivo);
    const bool existe = info.exists();
    const Carimbo carimbo{arquivo, existe, existe ? info.lastModified() : QDateTime(),
                          existe ? info.size() : -1};
    const QMutexLocker trava(&mutex);
    if (carimboLido != carimbo) {
        tabela = CarregaTabela(arquivo);
        carimboLido = carimbo;
    }
    return tabela;
}

// Kept between serializers while the file stays as it was, so that a read does not parse it again.
// A file that cannot be opened raises each time, as nothing is kept then.
void TNFeSerializer::CarregaNT2016001() {
    nt2016001_ = TabelaAtual(ArquivoNT2016001());
}

bool TNFeSerializer::XMLToNota(const QString& Xml, TNotaFiscalEletronica& Nota, QString& Erro) {
    return XMLToNota(Xml.toUtf8(), Nota, Erro);
}

// The layout is the versao of the document's own infNFe (or nfeProc); 1.10 is read as 2.00.
bool TNFeSerializer::XMLToNota(QByteArray Utf8, TNotaFiscalEletronica& Nota, QString& Erro) {
    FErroXML.clear();
    FErroParser.clear();
    FNota = &Nota;
    try {
        if (const QString recusa = PreparaBytes(Utf8); !recusa.isEmpty()) {
            FErroXML = kErroMontarNota + QStringLiteral(": ") + recusa;
            FErroParser = recusa;
        } else {
            LeBytes(std::move(Utf8));
        }
    } catch (const Exception& e) {
        Falha(e.Message());
    } catch (const std::bad_alloc&) {
        Falha(QStringLiteral("Out of memory"));
    }
    FNota->GeraChave();
    Erro = FErroXML;
    return !FErroXML.isEmpty();
}

// A text of layout 4.00 that the tokenizer takes is read from its tree; any other goes through the
// document, as 4.00 too from a copy of its tree.
void TNFeSerializer::LeBytes(QByteArray Utf8) {
    RemoveQuebrasComBranco(Utf8);
    TNFe400Carregado nfe400;
    if (CarregaNFe400(Utf8, nfe400)) {
        FNota->Versao = tv400;
        LeNFe400(nfe400, *FNota);
        return;
    }
    const TNFeCarregado carga = CarregaNFe(std::move(Utf8));
    if (carga.Versao == QLatin1String("3.10")) {
        FNota->Versao = tv310;
        LeNFe310(carga, *FNota);
    } else if (carga.Versao == QLatin1String("4.00")) {
        FNota->Versao = tv400;
        CopiaNFe400(carga, nfe400);
        LeNFe400(nfe400, *FNota);
    } else {
        FNota->Versao = tv200;
        LeNFe200(carga, *FNota);
    }
    if (carga.Versao == QLatin1String("1.10")) {
        FNota->Versao = tv110;
    }
}

void TNFeSerializer::Falha(const QString& mensagem) {
    FErroXML = kErroMontarNota;
    FErroParser = mensagem;
}

// Errors reach the caller as text: an invoice that cannot be written whole gives no text at all.
bool TNFeSerializer::NotaToXML(TNotaFiscalEletronica& Nota, QString& Xml, QString& Erro) {
    FNota = &Nota;
    FErroXML.clear();
    bool escrito = false;
    switch (Nota.Versao) {
        case tv400:
            escrito = NotaToXML_v400();
            break;
        case tv310:
            escrito = NotaToXML_v310();
            break;
        case tv200:
            escrito = NotaToXML_v200();
            break;
        default:
            FXML.clear();
            FErroXML = QStringLiteral("\n\r") + kVersaoNaoSuportada;
            break;
    }
    Xml = FXML;
    Erro = FErroXML;
    return escrito;
}

bool TNFeSerializer::NotaToXML_v400() {
    return NotaToXMLLayout<int(NFeEscrita::TLayout::v400)>();
}

bool TNFeSerializer::NotaToXML_v310() {
    return NotaToXMLLayout<int(NFeEscrita::TLayout::v310)>();
}

bool TNFeSerializer::NotaToXML_v200() {
    return NotaToXMLLayout<int(NFeEscrita::TLayout::v200)>();
}

template <int Layout>
bool TNFeSerializer::NotaToXMLLayout() {
    FXML.clear();
    try {
        FXML = NFeEscrita::GeraNFe<NFeEscrita::TLayout(Layout)>(*FNota, *this);
    } catch (const Exception& e) {
        FXML.clear();
        FErroXML += QStringLiteral("\n\r") + e.Message();
    }
    return FErroXML.isEmpty();
}

QString TNFeSerializer::FormataDataHoraFuso(TDateTime Valor) const {
    const int fuso = FNota != nullptr ? FNota->TimeZone : 0;
    const QString sinal = fuso < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return NFeEscrita::DataHora(Valor) + sinal + NFeEscrita::Numero("00", std::abs(fuso)) +
           QStringLiteral(":00");
}

QString TNFeSerializer::RetornaUTribExportacao(const QString& CFOP, const QString& NCM,
                                               const QString& Padrao) const {
    if (CFOP.isEmpty() || nt2016001_.isEmpty()) {
        return Padrao;
    }
    const bool exportacao =
        kCFOPsExportacao.contains(CFOP) || kCFOPsExportacao.contains(CFOP.left(1) + QStringLiteral("***"));
    const QString unidade = exportacao ? nt2016001_.value(NCM) : QString();
    return unidade.isEmpty() ? Padrao : unidade;
}
