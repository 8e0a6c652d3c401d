/*
 * Holds the run log as rows of an in-memory dataset shown through a data source, and can copy each
 * line to a second file as it is written. A new line goes first to that file, when one is open,
 * then into the dataset, and last out as a signal, so a line the file refuses is neither stored
 * nor announced. Reading the log walks the dataset with its controls disabled, and both the saved
 * file and the catch-up of a newly opened file are built from that walk. Result lines are composed
 * separately, by a static function that touches no log state.
 */
#include "batch/uLogExecucao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "core/context/uAplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/text/Exceptions.h"

namespace {

// Width of the LINHA field and the cut applied to each line. A result line spends 63 characters on
// its prefix, which leaves 1937 for the message.
constexpr int kTamanhoLinha = 2000;

// Text without control characters, the usual case, is returned as it came. Otherwise line feed,
// carriage return and tab get their short escapes and the rest two hex digits: 0x1B becomes \x1b.
QString ControlesEscapados(const QString& Texto) {
    const auto controle = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(Texto.cbegin(), Texto.cend(), controle)) {
        return Texto;
    }
    QString texto;
    texto.reserve(Texto.size());
    for (const QChar c : Texto) {
        if (c == QLatin1Char('\n')) {
            texto += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            texto += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            texto += QStringLiteral("\\t");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            texto += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            texto += c;
        }
    }
    return texto;
}

// An invoice's number is whole: its digits are written without a double's general formatting.
QString NumeroDaNota(double Numero) {
    // Below 1e15 a double holds whole numbers exactly, so the cast loses nothing. Fractions,
    // negatives, NaN and minus zero (which passes the >= 0 test, hence signbit) take the general
    // format, whose 17 digits identify the double.
    if (Numero >= 0 && Numero < 1e15 && Numero == std::trunc(Numero) && !std::signbit(Numero)) {
        return QString::number(static_cast<qint64>(Numero));
    }
    return QString::number(Numero, 'g', 17);
}

}  // namespace

TLogExecucao::TLogExecucao(QObject* parent)
    : QObject(parent), cdsLog(std::make_unique<TClientDataSet>()), dtsLog(new TDataSource(this)) {
    cdsLog->setObjectName(QStringLiteral("cdsLog"));
    dtsLog->SetDataSet(cdsLog.get());
    CriaArquivoLog();
}

TLogExecucao::~TLogExecucao() {
    EncerraAcompanhamento();
    // The scratch copy is the window's working state only; it goes with the window.
    FechaSemGravar();
    if (!arquivo_.isEmpty()) {
        QFile::remove(arquivo_);
    }
}

// Closing a set bound to its file writes the file out (and syncs it to disk), which is wasted on a
// scratch copy that is removed next.
void TLogExecucao::FechaSemGravar() {
    if (cdsLog->Active()) {
        cdsLog->FileName.clear();
        cdsLog->Close();
    }
}

// Without an application context the three codes count as 0. Company 1, branch 2 and user 34 at
// 09:05:07 give Trasquel_TMP_1234090507.XML.
void TLogExecucao::CriaArquivoLog() {
    const int empresa = Aplicacao ? Aplicacao->Empresa : 0;
    const int revenda = Aplicacao ? Aplicacao->Revenda : 0;
    const int usuario = Aplicacao ? Aplicacao->Usuario : 0;
    const QString nome = QStringLiteral("Trasquel_TMP_") + QString::number(empresa) +
                         QString::number(revenda) + QString::number(usuario) +
                         QTime::currentTime().toString(QStringLiteral("HHmmss")) + QStringLiteral(".XML");
    // The old set is closed before its file is removed and its fields are defined again; closing
    // also clears FileName, which is set anew below.
    FechaSemGravar();
    if (!arquivo_.isEmpty()) {
        QFile::remove(arquivo_);
    }
    arquivo_ = QDir(QDir::tempPath()).filePath(nome);
    QFile::remove(arquivo_);
    cdsLog->FileName = arquivo_;
    cdsLog->FieldDefs.Clear();
    cdsLog->FieldDefs.Add(QStringLiteral("LINHA"), ftString, kTamanhoLinha);
    cdsLog->CreateDataSet();
    // Rows are only appended or emptied as a whole, so no change log is kept beside them.
    cdsLog->SetLogChanges(false);
}

void TLogExecucao::IncluiLinhaLog(const QString& Texto) {
    // The same cut text goes to the file, the row and the signal, so the three agree.
    const QString linha = Texto.left(kTamanhoLinha);
    GravaNoAcompanhamento(linha);
    cdsLog->Append();
    cdsLog->FieldByName(QStringLiteral("LINHA")).SetAsString(linha);
    cdsLog->Post();
    emit LinhaIncluida(linha);
}

void TLogExecucao::Esvazia() {
    cdsLog->EmptyDataSet();
    if (acompanhamento_.isOpen()) {
        // The file stays open, and the next line starts again at its beginning.
        acompanhamento_.resize(0);
    }
}

void TLogExecucao::Acompanha(const QString& Caminho) {
    EncerraAcompanhamento();
    acompanhamento_.setFileName(Caminho);
    // Unbuffered: each line is one write to the system, and a line the file refused is not tried again
    // with the next one.
    if (!acompanhamento_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        throw ELogExecucao(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2")
                               .arg(Caminho, acompanhamento_.errorString()));
    }
    // Lines logged before the file was opened are copied first, so that it holds the log from its
    // start.
    for (const QString& linha : Linhas()) {
        GravaNoAcompanhamento(linha);
    }
}

void TLogExecucao::EncerraAcompanhamento() {
    if (!acompanhamento_.isOpen()) {
        return;
    }
    // Emptiness is judged by the file, not by the rows: one truncated by Esvazia and not written
    // since is removed too.
    const bool vazio = acompanhamento_.size() == 0;
    acompanhamento_.close();
    if (vazio) {
        acompanhamento_.remove();
    }
}

void TLogExecucao::GravaNoAcompanhamento(const QString& Linha) {
    if (!acompanhamento_.isOpen()) {
        return;
    }
    const QByteArray texto = Linha.toUtf8() + "\r\n";
    // A short write counts as a failure, for instance on a full disk.
    if (acompanhamento_.write(texto) != texto.size() || !acompanhamento_.flush()) {
        // The text is copied before unsetError, which clears it. The file stays open after the
        // throw.
        const QString erro = acompanhamento_.errorString();
        acompanhamento_.unsetError();
        throw ELogExecucao(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2")
                               .arg(acompanhamento_.fileName(), erro));
    }
}

bool TLogExecucao::Vazio() const {
    return cdsLog->IsEmpty();
}

QStringList TLogExecucao::Linhas() const {
    QStringList linhas;
    TClientDataSet& log = *cdsLog;
    // The walk must not move the grid.
    log.DisableControls();
    const auto marca = log.GetBookmark();
    for (log.First(); !log.Eof(); log.Next()) {
        linhas.append(log.FieldByName(QStringLiteral("LINHA")).AsString());
    }
    // The grid's row is restored before the controls are enabled again, so they never show the
    // walk's last position.
    if (log.BookmarkValid(marca)) {
        log.GotoBookmark(marca);
    }
    log.EnableControls();
    return linhas;
}

void TLogExecucao::GravaArquivo(const QString& Caminho) const {
    QFile arquivo(Caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw Exception(
            QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(Caminho, arquivo.errorString()));
    }
    QByteArray texto;
    for (const QString& linha : Linhas()) {
        texto += linha.toUtf8();
        texto += "\r\n";
    }
    // The flush brings out an error of the buffered bytes here, where it can still be raised, and
    // not at the close in the destructor.
    if (arquivo.write(texto) != texto.size() || !arquivo.flush()) {
        throw Exception(
            QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(Caminho, arquivo.errorString()));
    }
}

QString TLogExecucao::SalvaLogAutomatico(const QString& Pasta) const {
    if (Vazio()) {
        return QString();
    }
    // Pasta plays no part here: the lines are already in the file given to Acompanha, wherever it
    // is.
    if (acompanhamento_.isOpen()) {
        return acompanhamento_.fileName();
    }
    const QString caminho = CaminhoLogAutomatico(Pasta);
    GravaArquivo(caminho);
    return caminho;
}

QString TLogExecucao::CaminhoLogAutomatico(const QString& Pasta) {
    return QDir(Pasta).filePath(QStringLiteral("LogAutomatico_") +
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
                                QStringLiteral(".log"));
}

QString TLogExecucao::LinhaResultado(double NumeroNota, const QString& Transacao, const QString& Chave,
                                     const QString& Mensagem) {
    // Each field cut to its width, or filled: the number with zeros on the left, the texts with blanks;
    // written into one text made at its final size.
    constexpr qsizetype kNumero = 10;
    constexpr qsizetype kTransacao = 5;
    constexpr qsizetype kChave = 47;
    // Number 123, transaction 'E21' and a 44-digit key give 0000000123/, then E21 with two blanks,
    // then the key with three blanks; the message starts at offset 63.
    const QString numero = NumeroDaNota(NumeroNota);
    // Escaped before the reserve, since escapes lengthen the text.
    const QString mensagem = ControlesEscapados(Mensagem);
    QString linha;
    linha.reserve(kNumero + 1 + kTransacao + kChave + mensagem.size());
    // Filling widens the text in place: its room was made above.
    const auto preenche = [&linha](qsizetype ate, QChar c) {
        // The target is a length of the whole line, not a count to add; a line already that long,
        // or a negative target, changes nothing.
        if (linha.size() < ate) {
            linha.resize(ate, c);
        }
    };
    preenche(kNumero - numero.size(), QLatin1Char('0'));
    // A number of more than ten digits gets no zeros and keeps its first ten.
    linha.append(QStringView(numero).left(kNumero));
    linha.append(QLatin1Char('/'));
    qsizetype transacao = 0;
    for (const QChar c : Transacao) {
        // Quotes are skipped without counting towards the five characters.
        if (c != QLatin1Char('\'') && transacao < kTransacao) {
            linha.append(c);
            ++transacao;
        }
    }
    preenche(kNumero + 1 + kTransacao, QLatin1Char(' '));
    linha.append(QStringView(Chave).left(kChave));
    preenche(kNumero + 1 + kTransacao + kChave, QLatin1Char(' '));
    linha.append(mensagem);
    return linha;
}
