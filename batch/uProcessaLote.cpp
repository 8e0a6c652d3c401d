#include "batch/uProcessaLote.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "batch/uLeituraAntecipada.h"
#include "batch/uLogExecucao.h"
#include "core/connection/udmConexao.h"
#include "core/context/uAplicacao.h"
#include "core/messages/QORUtilsMensagens.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uNotaJaLida.h"
#include "platform/data/Params.h"
#include "platform/sql/FirstRow.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// The walk's paths are its folder's with a file name: what follows the last separator.
QString NomeArquivo(const QString& Caminho) {
    return Caminho.mid(Caminho.lastIndexOf(QLatin1Char('/')) + 1);
}

// A run that stops before its files leaves the window's progress as it was.
void Erro(const QString& Texto) {
    ExibeMensagem(Texto, mtError, {mbOK});
}

QString TextoDoErro(int Codigo) {
    return QString::fromLocal8Bit(std::strerror(Codigo));
}

// The input folder held for one run: a lock on the folder itself, which the system lets go when the
// process ends however it ends, and which the copy a run starts does not inherit.
class TTravaPasta {
public:
    explicit TTravaPasta(const QString& Pasta) {
        fd_ = ::open(QFile::encodeName(Pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            erro_ = errno;
            Libera();
        }
    }
    ~TTravaPasta() { Libera(); }
    TTravaPasta(const TTravaPasta&) = delete;
    TTravaPasta& operator=(const TTravaPasta&) = delete;
    bool Obtida() const { return fd_ >= 0; }
    bool EmUsoPorOutro() const { return erro_ == EWOULDBLOCK; }
    int Erro() const { return erro_; }

private:
    void Libera() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int fd_ = -1;
    int erro_ = 0;
};

// Rolls back what a file left open: a check that refused it, an import that never got to its own
// end, an error on the way.
struct TDesfazTransacaoAberta {
    ~TDesfazTransacaoAberta() {
        if (dmConexao->EmTransacao()) {
            dmConexao->RollbackTransacao();
        }
    }
};

// The walk's commits reach the disk while it goes on with its next file: what follows a commit
// outside the database waits for it (TSQLConnection::AfterDurable).
class TGravacaoAdiada {
public:
    explicit TGravacaoAdiada(TSQLConnection& Conexao) : conexao_(Conexao) {
        conexao_.DeferDurability(true, Lote::kGravacoesPorSincronia);
    }
    ~TGravacaoAdiada() {
        try {
            conexao_.DeferDurability(false);
        } catch (const std::exception& erro) {
            // A connection lost meanwhile has no sync left to end.
            qWarning("TProcessaLote: %s", erro.what());
        }
    }
    TGravacaoAdiada(const TGravacaoAdiada&) = delete;
    TGravacaoAdiada& operator=(const TGravacaoAdiada&) = delete;

private:
    TSQLConnection& conexao_;
};

// Tests stop the process between an invoice's commit and its file's move: the variable names the file.
const QString& ParaAposGravar() {
    static const QString arquivo = qEnvironmentVariable("QUELTA_TESTE_PARA_APOS_GRAVAR");
    return arquivo;
}

// Whether the path leads to something: a link to nothing does not.
bool Existe(const QString& Caminho) {
    struct stat estado {};
    return ::stat(QFile::encodeName(Caminho).constData(), &estado) == 0;
}

// Moves a file into a folder where a file of its name is never replaced: one call of the system,
// which refuses an existing name itself. A file system that cannot refuse it, or a folder on another
// one, takes the longer road of a look, then the library's move (a copy across file systems).
bool MoveSemSubstituir(const QString& Origem, const QString& Destino) {
    if (::renameat2(AT_FDCWD, QFile::encodeName(Origem).constData(), AT_FDCWD,
                    QFile::encodeName(Destino).constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EXDEV) {
        return false;
    }
    return !QFileInfo::exists(Destino) && QFile::rename(Origem, Destino);
}

}  // namespace

namespace Lote {

QStringList PastasResultado() {
    return {kJaExistente, kOutroDestinatario, kOutrosErros, kFornInexiste, kImportados, kFaltaCadItem};
}

QString CaminhoPasta(const QString& Entrada, const QString& Nome) {
    QString pasta = Entrada;
    if (!pasta.endsWith(QLatin1Char('/')) && !pasta.endsWith(QLatin1Char('\\'))) {
        pasta += QLatin1Char('/');
    }
    return pasta + Nome + QLatin1Char('/');
}

// Each walk lists the whole folder, to count it: an entry's kind comes from the listing itself, and
// only a link, or an entry of a file system that does not say, is looked up. Only the names a walk
// takes are put in order.
TListagem ArquivosXML(const QString& Pasta, qsizetype Maximo) {
    TListagem listagem;
    QStringList& nomes = listagem.Nomes;
    DIR* pasta = ::opendir(QFile::encodeName(Pasta).constData());
    if (pasta == nullptr) {
        return listagem;
    }
    while (const dirent* entrada = ::readdir(pasta)) {
        const char* nome = entrada->d_name;
        const std::size_t tamanho = std::strlen(nome);
        // Invoices often come as ".XML"; a hidden file is none of the run's.
        if (nome[0] == '.' || tamanho < 4 || ::strcasecmp(nome + tamanho - 4, ".xml") != 0) {
            continue;
        }
        const bool arquivo =
            entrada->d_type == DT_REG || ((entrada->d_type == DT_LNK || entrada->d_type == DT_UNKNOWN) &&
                                          QFileInfo(QDir(Pasta).filePath(QFile::decodeName(nome))).isFile());
        if (arquivo) {
            nomes.append(QFile::decodeName(nome));
        }
    }
    ::closedir(pasta);
    listagem.Total = static_cast<int>(nomes.size());
    // The name order makes runs repeatable.
    const qsizetype tomados = std::min(Maximo, nomes.size());
    std::partial_sort(nomes.begin(), nomes.begin() + tomados, nomes.end());
    nomes.resize(tomados);
    return listagem;
}

QString TextoResumo(const QString& Entrada) {
    QString texto = QStringLiteral("Os XMLs processados forão movidos:\r OK para [") +
                    CaminhoPasta(Entrada, kImportados) + QStringLiteral("].") + QStringLiteral("\r");
    const std::pair<const char*, QString> erros[] = {
        {" erro 1 para [", kOutroDestinatario}, {" erro 3 para [", kJaExistente},
        {" erro 4 para [", kOutrosErros},       {" erro 5 para [", kFornInexiste},
        {" erro 6 para [", kFaltaCadItem},
    };
    for (const auto& [rotulo, pasta] : erros) {
        texto += QString::fromLatin1(rotulo) + CaminhoPasta(Entrada, pasta) + QStringLiteral("].") +
                 QStringLiteral("\r");
    }
    return texto;
}

TResultadoImportacao ResultadoDaTela(bool NotaImportada, const QString& Advertencia, const QString& Erro,
                                     const QString& NomeArquivo) {
    if (NotaImportada) {
        if (Advertencia.isEmpty()) {
            return {true, kImportados,
                    QStringLiteral("OK: Importou a NFe do XML [") + NomeArquivo + QStringLiteral("].")};
        }
        return {true, kImportados,
                QStringLiteral("OK com ADVERTÊNCIA: Importou NFe do XML [") + NomeArquivo +
                    QStringLiteral("] avisando que [") + Advertencia + QStringLiteral("].")};
    }
    if (Erro.isEmpty()) {
        return {false, kOutrosErros,
                QStringLiteral("Erro 4: Não importou o XML [") + NomeArquivo + QStringLiteral("].")};
    }
    if (Erro.left(5) == QLatin1String("ERRO6")) {
        return {false, kFaltaCadItem,
                QStringLiteral("Erro 6: Não importou o XML [") + NomeArquivo +
                    QStringLiteral("] por não existir o código [") + Erro.mid(5, 30) +
                    QStringLiteral("] no cadastro de itens.")};
    }
    return {false, kOutrosErros,
            QStringLiteral("Erro 4: Não importou o XML [") + NomeArquivo + QStringLiteral("] ") + Erro};
}

QString OrigemDoArquivo(const QString& Caminho) {
    // The machine keeps its name for the run: asked once, not for every file.
    static const QString maquina = QSysInfo::machineHostName();
    // The walk's paths are full and clean already: only another one is worked out by the library.
    const bool pronto = QDir::isAbsolutePath(Caminho) && QDir::cleanPath(Caminho) == Caminho;
    return (maquina + QLatin1Char(':') + (pronto ? Caminho : QFileInfo(Caminho).absoluteFilePath())).right(255);
}

void ReservaChave(TSQLConnection& Conexao, const QString& Chave) {
    TParams params;
    params.CreateParam(ftString, QStringLiteral("CHAVE")).SetAsString(Chave);
    // A new key, the common case, takes one statement; a key taken before counts one import more.
    if (InsertFirstRow(
            Conexao,
            QStringLiteral("INSERT INTO FAT_RESERVA_CHAVE_NFE (NFE_CHAVE_ACESSO, IMPORTACOES) VALUES "
                           "(:CHAVE, 1)"),
            &params) ||
        Conexao.Execute(QStringLiteral("UPDATE FAT_RESERVA_CHAVE_NFE SET IMPORTACOES = IMPORTACOES + 1 WHERE "
                                       "NFE_CHAVE_ACESSO = :CHAVE"),
                        &params) > 0) {
        return;
    }
    // Its row was made by a transaction this one cannot see, nor that one's invoice: go back and look again.
    Conexao.RaiseConflict(
        QStringLiteral("A chave de acesso %1 foi reservada por outra estação durante esta transação (tabela "
                       "FAT_RESERVA_CHAVE_NFE)")
            .arg(Chave));
}

void MarcaNotaLegado(const QString& Chave, const QString& Origem) {
    TParams params;
    params.CreateParam(ftString, QStringLiteral("CHAVE")).SetAsString(Chave);
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    const int linhas = conexao.Execute(
        QStringLiteral(
            "UPDATE FAT_MOVIMENTO_CAPA SET STATUS = 'L' WHERE NFE_CHAVE_ACESSO = :CHAVE AND EMPRESA = "
            ":EMPRESA AND REVENDA = :REVENDA"),
        &params);
    if (linhas < 1) {
        throw Exception(
            QStringLiteral("A nota fiscal de chave [%1] não foi encontrada para marcar como importada.")
                .arg(Chave));
    }
    params.CreateParam(ftString, QStringLiteral("ARQUIVO")).SetAsString(Origem);
    // The key found by the access key, then the row by its primary key: a correlated EXISTS would
    // visit every stored row.
    conexao.Execute(
        QStringLiteral(
            "UPDATE FAT_PARAMETROS_IMPORTACAO_XML SET ARQUIVO_XML = :ARQUIVO WHERE (EMPRESA, REVENDA, "
            "NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR) IN (SELECT C.EMPRESA, "
            "C.REVENDA, C.NUMERO_NOTA_FISCAL, C.SERIE_NOTA_FISCAL, C.TIPO_TRANSACAO, C.CONTADOR FROM "
            "FAT_MOVIMENTO_CAPA C WHERE C.NFE_CHAVE_ACESSO = :CHAVE AND C.EMPRESA = :EMPRESA AND "
            "C.REVENDA = :REVENDA)"),
        &params);
}

bool DeveRelancar(const TResumoLote& Resumo) {
    return Resumo.Concluiu && Resumo.Processados >= kMaximoArquivos && Resumo.Movidos > 0;
}

}  // namespace Lote

TProcessaLote::TProcessaLote(TLogExecucao& Log) : log_(Log) {}

bool TProcessaLote::ValidaParametrosExecucao() {
    auto falha = [this](const QString& texto, const QString& controle) {
        Erro(texto);
        if (FocoEm) {
            FocoEm(controle);
        }
        return false;
    };
    if (Pasta.trimmed().isEmpty() || !QFileInfo(Pasta).isDir()) {
        return falha(QStringLiteral("Informe um diretório de entrada válido."),
                     QStringLiteral("edtDirEntradaXML"));
    }
    if (Transacao.isEmpty()) {
        return falha(QStringLiteral("Informe uma transação para incluir as Notas de Entrada."),
                     QStringLiteral("grpTransacao"));
    }
    if (Departamento.isEmpty()) {
        return falha(QStringLiteral("Informe um Departamento para incluir as Notas de Entrada."),
                     QStringLiteral("grpDepartamento"));
    }
    for (const QString& nome : Lote::PastasResultado()) {
        if (!CriaPastaResultado(Lote::CaminhoPasta(Pasta, nome))) {
            return false;
        }
    }
    // A file that cannot be moved after its invoice is stored would be met again by every later run.
    if (!PastaGravavel(Pasta)) {
        return false;
    }
    for (const QString& nome : Lote::PastasResultado()) {
        if (!PastaGravavel(Lote::CaminhoPasta(Pasta, nome))) {
            return false;
        }
    }
    return true;
}

bool TProcessaLote::PastaGravavel(const QString& Caminho) {
    if (::faccessat(AT_FDCWD, QFile::encodeName(Caminho).constData(), W_OK | X_OK, AT_EACCESS) == 0) {
        return true;
    }
    Recusa(QStringLiteral("A pasta [") + Caminho + QStringLiteral("] não permite mover arquivos (") +
           TextoDoErro(errno) + QStringLiteral("): a importação não foi iniciada."));
    return false;
}

void TProcessaLote::Recusa(const QString& Texto) {
    motivoRecusa_ = Texto;
    Erro(Texto);
    log_.IncluiLinhaLog(Texto);
}

bool TProcessaLote::CriaPastaResultado(const QString& Caminho) {
    if (QFileInfo(Caminho).isDir() || QDir().mkpath(Caminho)) {
        return true;
    }
    Erro(QStringLiteral("Não conseguiu criar ") + Caminho);
    return false;
}

TResumoLote TProcessaLote::ProcessaPastaXML() {
    TResumoLote resumo;
    motivoRecusa_.clear();
    auto recusada = [&resumo, this] {
        resumo.Motivo = motivoRecusa_;
        return resumo;
    };
    if (!ValidaParametrosExecucao()) {
        return recusada();
    }
    const TTravaPasta trava(Pasta);
    if (!trava.Obtida()) {
        Recusa(trava.EmUsoPorOutro()
                   ? QStringLiteral("A pasta [") + Pasta +
                         QStringLiteral("] já está sendo importada por outra execução do programa: esta "
                                        "execução não importou nada.")
                   : QStringLiteral("Não foi possível reservar a pasta [") + Pasta + QStringLiteral("] (") +
                         TextoDoErro(trava.Erro()) + QStringLiteral("): a importação não foi iniciada."));
        return recusada();
    }
    resumo.Executou = true;
    movidos_ = 0;
    interrupcao_.clear();
    log_.Esvazia();
    const TRespostasDoLote respostas;
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    std::optional<TGravacaoAdiada> adiada;
    try {
        adiada.emplace(conexao);
        // The listing holds the walk's files only; its count is the whole folder's.
        const Lote::TListagem arquivos = Lote::ArquivosXML(Pasta, Lote::kMaximoArquivos);
        resumo.TotalNaPasta = arquivos.Total;
        if (arquivos.Total == 0) {
            log_.IncluiLinhaLog(QStringLiteral("Na pasta [") + Pasta + QStringLiteral("] não há XMLs."));
        } else if (IniciaProgresso) {
            IniciaProgresso(QStringLiteral("Importando Notas Fiscais"), resumo.TotalNaPasta);
        }
        QCoreApplication::processEvents();
        QElapsedTimer eventos;
        eventos.start();
        const QDir pasta(Pasta);
        const QStringList& nomes = arquivos.Nomes;
        // The commit marks at the start of the files before, the oldest first.
        std::array<qint64, Lote::kArquivosAteGravacaoDuravel> marcas{};
        qsizetype proximo = 1;  // the next file for the read ahead
        for (qsizetype i = 0; i < nomes.size(); ++i) {
            // The files that many back are logged and moved: their commits reached the disk while
            // the files between were imported, so that a sync slower than a file is seldom waited for.
            conexao.RunDurable(marcas.front());
            std::rotate(marcas.begin(), marcas.begin() + 1, marcas.end());
            marcas.back() = conexao.CommitMark();
            // Counted before it is taken: a file that stops the run was taken by it.
            ++resumo.Processados;
            QStringList adiante;
            const qsizetype ate = std::min(nomes.size(), i + 1 + Lote::kArquivosLidosAdiante);
            for (; proximo < ate; ++proximo) {
                adiante.append(pasta.filePath(nomes[proximo]));
            }
            ImportaArquivoXML(pasta.filePath(nomes[i]), adiante);
            if (!interrupcao_.isEmpty()) {
                throw Exception(interrupcao_);
            }
            if (resumo.Processados > 1 && AvancaProgresso) {
                AvancaProgresso();
            }
            if (eventos.hasExpired(Lote::kIntervaloEventosMs)) {
                QCoreApplication::processEvents();
                eventos.start();
            }
        }
        conexao.RunDurable();
        QCoreApplication::processEvents();
        resumo.Concluiu = true;
    } catch (const std::exception& erro) {
        // A database that cannot be written, or a log that cannot take its line: the walk ends and
        // says why, after the files before whose invoices are stored.
        resumo.Motivo = QString::fromUtf8(erro.what());
        try {
            conexao.RunDurable();
        } catch (const std::exception& outro) {
            // What is left stays in the input folder, for the next run to find stored.
            qWarning("TProcessaLote: %s", outro.what());
        }
        ExibeMensagem(resumo.Motivo, mtError, {mbOK});
    }
    resumo.Movidos = movidos_;
    return resumo;
}

void TProcessaLote::ImportaArquivoXML(const QString& Caminho, const QStringList& Adiante) {
    const auto naoImportou = [&Caminho] {
        return QStringLiteral("Erro 4: Não importou o XML [") + NomeArquivo(Caminho) + QStringLiteral("] ");
    };
    std::unique_ptr<TArquivoLido> lido = leitura_.Toma(Caminho);
    // The next files are read while this one's invoice is stored.
    for (const QString& proximo : Adiante) {
        leitura_.Pede(proximo);
    }
    if (!lido) {
        lido = Lote::LeArquivoXML(Caminho, Lote::kTamanhoMaximoXML);
    }
    if (lido->Erro != 0) {
        // A file gone since the listing has nothing left to move, nor has a link to nothing.
        RegistraResultado(0, QString(),
                          naoImportou() + QStringLiteral("porque o arquivo não pôde ser aberto: ") +
                              qt_error_string(lido->Erro) + QStringLiteral("."),
                          Existe(Caminho) ? Lote::kOutrosErros : QString(), Caminho);
        return;
    }
    if (lido->Tamanho > Lote::kTamanhoMaximoXML) {
        RegistraResultado(
            0, QString(),
            naoImportou() + QStringLiteral("porque o arquivo tem %1 bytes, acima do limite de %2 "
                                           "bytes de um XML de NF-e.")
                                .arg(lido->Tamanho)
                                .arg(Lote::kTamanhoMaximoXML),
            Lote::kOutrosErros, Caminho);
        return;
    }
    for (int tentativa = 1;; ++tentativa) {
        // The first try takes the document read with the bytes; a later one reads them again.
        if (tentativa > 1) {
            lido->LeNota();
        }
        TNotaFiscalEletronica& nota = *lido->Nota;
        // A file the reader cannot read is no invoice: it says so in the reader's own words.
        if (lido->Ilegivel) {
            RegistraResultado(0, QString(),
                              naoImportou() + (lido->ErroLeitura.isEmpty() ? QStringLiteral("Erro ao montar Nota")
                                                                           : lido->ErroLeitura),
                              Lote::kOutrosErros, Caminho);
            return;
        }
        // The dialog imports this file: it takes this document instead of reading the file again.
        const TNotaJaLida emprestada(Caminho, nota);
        if (!ProcessaNotaLegado(nota, Caminho, tentativa < Lote::kTentativasConflito)) {
            return;
        }
        // Another workstation changed a row this invoice changes: it went back whole; a pause of a
        // random length keeps the two from meeting again at once.
        QThread::msleep(
            QRandomGenerator::global()->bounded(Lote::kPausaConflitoMs / 4, Lote::kPausaConflitoMs));
    }
}

// Only a server's: on the embedded engine the whole file was held past the wait, and the next run
// takes the invoice.
bool TProcessaLote::ConflitoComOutraEstacao() const {
    if (dmConexao->SQLConnection->Embedded()) {
        return false;
    }
    const ESQLError* falha = dmConexao->SQLConnection->StoreFault();
    return falha != nullptr && falha->Busy() && !falha->Unwritable();
}

bool TProcessaLote::ProcessaNotaLegado(TNotaFiscalEletronica& Nota, const QString& Caminho,
                                       bool podeRepetir) {
    // The import reports a failure of the database as it reports any other (a row not written, an
    // error text): the connection says whether it was the database's.
    dmConexao->SQLConnection->ClearStoreFault();
    try {
        TResultadoImportacao resultado;
        {
            const TDesfazTransacaoAberta desfaz;
            QString codFornecedor;
            if (!ValidaNotaLegado(Nota, Caminho, codFornecedor)) {
                return false;
            }
            // The import takes over the transaction the key check ran in: it commits the invoice, or
            // rolls it back.
            resultado = ImportaNotaViaTela(codFornecedor, Caminho);
        }
        if (resultado.Importada && NomeArquivo(Caminho) == ParaAposGravar()) {
            // The files before it are done, as a run that stops here would have left them.
            dmConexao->SQLConnection->RunDurable();
            ::raise(SIGKILL);
        }
        if (!resultado.Importada && podeRepetir && ConflitoComOutraEstacao()) {
            return true;
        }
        if (resultado.Importada || !RegistraFalhaDoBanco(Nota, Caminho)) {
            RegistraResultado(Nota.Identificacao->nNF, Nota.ChaveDeAcesso(), resultado.Mensagem,
                              resultado.Pasta, Caminho);
        }
    } catch (const ELogExecucao&) {
        // Not the file's fault: the run stops, and its invoice, when stored, is known by the next one.
        throw;
    } catch (const std::exception& erro) {
        if (podeRepetir && ConflitoComOutraEstacao()) {
            return true;
        }
        if (!RegistraFalhaDoBanco(Nota, Caminho)) {
            RegistraResultado(Nota.Identificacao->nNF, Nota.ChaveDeAcesso(),
                              QStringLiteral("Erro 4: ") + QString::fromUtf8(erro.what()), Lote::kOutrosErros,
                              Caminho);
        }
    }
    return false;
}

bool TProcessaLote::RegistraFalhaDoBanco(TNotaFiscalEletronica& Nota, const QString& Caminho) {
    const ESQLError* falha = dmConexao->SQLConnection->StoreFault();
    if (falha == nullptr) {
        return false;
    }
    const QString naoImportou = QStringLiteral("Erro 4: Não importou o XML [") + NomeArquivo(Caminho) +
                                QStringLiteral("] porque o banco de dados ");
    if (falha->Unwritable()) {
        RegistraResultado(Nota.Identificacao->nNF, Nota.ChaveDeAcesso(),
                          naoImportou + QStringLiteral("não aceita gravação (") + falha->Message() +
                              QStringLiteral("); a execução foi interrompida e o arquivo fica na pasta de "
                                             "entrada."),
                          QString(), Caminho);
        interrupcao_ = QStringLiteral("A importação foi interrompida no XML [") + NomeArquivo(Caminho) +
                       QStringLiteral("]: o banco de dados não aceita gravação (") + falha->Message() +
                       QStringLiteral(").");
    } else {
        // Another process holds the database: the file is not at fault, the next run takes it again.
        RegistraResultado(
            Nota.Identificacao->nNF, Nota.ChaveDeAcesso(),
            naoImportou + QStringLiteral("está bloqueado por outro processo (") + falha->Message() +
                QStringLiteral("); o arquivo fica na pasta de entrada para a próxima execução."),
            QString(), Caminho);
    }
    return true;
}

bool TProcessaLote::ValidaNotaLegado(TNotaFiscalEletronica& Nota, const QString& Caminho,
                                     QString& CodFornecedor) {
    const QString nome = NomeArquivo(Caminho);
    const double numero = Nota.Identificacao->nNF;
    const QString chave = Nota.ChaveDeAcesso();
    if (Nota.Destinatario->CNPJCPF() != Aplicacao->CNPJ) {
        RegistraResultado(
            numero, chave,
            QStringLiteral("Erro 1: XML [") + nome + QStringLiteral("] foi ignorado por ter destinatário [") +
                Nota.Destinatario->CNPJCPF() + QStringLiteral("] diferente da revenda logada [") +
                Aplicacao->CNPJ + QStringLiteral("]."),
            Lote::kOutroDestinatario, Caminho);
        return false;
    }
    // The key is taken before it is looked for, and kept until the invoice is stored: another run
    // cannot store the same key in between (the embedded engine's write lock, a server's row lock).
    if (!dmConexao->IniciaTransacao()) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    if (!chave.isEmpty()) {
        Lote::ReservaChave(conexao, chave);
    }
    TParams porChave;
    porChave.CreateParam(ftString, QStringLiteral("CHAVE")).SetAsString(chave);
    if (conexao
            .OpenCursor(QStringLiteral(
                            "SELECT FMC.NUMERO_NOTA_FISCAL, FMC.TIPO_TRANSACAO FROM FAT_MOVIMENTO_CAPA FMC "
                            "  WHERE NFE_CHAVE_ACESSO = :CHAVE"),
                        &porChave)
            ->Next()) {
        if (ImportadaPorExecucaoAnterior(numero, chave, Caminho)) {
            return false;
        }
        RegistraResultado(numero, chave,
                          QStringLiteral("Erro 3: XML [") + nome +
                              QStringLiteral("] foi ignorado por já existir esta chave na base de dados."),
                          Lote::kJaExistente, Caminho);
        return false;
    }
    // A database error here raises: it is no missing supplier.
    TParams porCNPJ;
    porCNPJ.CreateParam(ftString, QStringLiteral("CGC")).SetAsString(Nota.Emitente->CNPJ.Value());
    auto fornecedor = conexao.OpenCursor(
        QStringLiteral("select max(CLIENTE) as CLIENTE from FAT_PESSOA_JURIDICA where CGC = :CGC"), &porCNPJ);
    CodFornecedor.clear();
    if (fornecedor->Next() && !fornecedor->Value(0).isNull()) {
        CodFornecedor = QString::number(fornecedor->Value(0).toLongLong());
    }
    if (CodFornecedor.isEmpty()) {
        RegistraResultado(numero, chave,
                          QStringLiteral("Erro 5: XML [") + nome +
                              QStringLiteral("] foi ignorado por não existir um fornecedor com CNPJ [") +
                              Nota.Emitente->CNPJ.Value() + QStringLiteral("] na base de dados."),
                          Lote::kFornInexiste, Caminho);
        return false;
    }
    return true;
}

bool TProcessaLote::ImportadaPorExecucaoAnterior(double Numero, const QString& Chave,
                                                 const QString& Caminho) {
    const QString nome = NomeArquivo(Caminho);
    // A file of that name already imported makes this one another copy of the invoice.
    if (QFileInfo::exists(Lote::CaminhoPasta(Pasta, Lote::kImportados) + nome)) {
        return false;
    }
    TParams params;
    params.CreateParam(ftString, QStringLiteral("CHAVE")).SetAsString(Chave);
    params.CreateParam(ftString, QStringLiteral("ARQUIVO")).SetAsString(Lote::OrigemDoArquivo(Caminho));
    auto gravada = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral(
            "SELECT 1 FROM FAT_MOVIMENTO_CAPA C, FAT_PARAMETROS_IMPORTACAO_XML P WHERE "
            "C.NFE_CHAVE_ACESSO = :CHAVE AND C.STATUS = 'L' AND P.EMPRESA = C.EMPRESA AND P.REVENDA = "
            "C.REVENDA AND P.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL AND P.SERIE_NOTA_FISCAL = "
            "C.SERIE_NOTA_FISCAL AND P.TIPO_TRANSACAO = C.TIPO_TRANSACAO AND P.CONTADOR = C.CONTADOR AND "
            "P.ARQUIVO_XML = :ARQUIVO"),
        &params);
    if (!gravada->Next()) {
        return false;
    }
    dmConexao->RollbackTransacao();
    RegistraResultado(Numero, Chave,
                      QStringLiteral("OK: Importou a NFe do XML [") + nome +
                          QStringLiteral("]. A nota foi gravada por uma execução anterior, interrompida "
                                         "antes de mover o arquivo."),
                      Lote::kImportados, Caminho);
    return true;
}

void TProcessaLote::RegistraResultado(double Numero, const QString& Chave, const QString& Mensagem,
                                      const QString& NomePasta, const QString& Caminho) {
    // The line and the move tell of the file's invoice: they wait until its commit is on disk.
    dmConexao->SQLConnection->AfterDurable(
        [=, this] { RegistraJa(Numero, Chave, Mensagem, NomePasta, Caminho); });
}

void TProcessaLote::RegistraJa(double Numero, const QString& Chave, const QString& Mensagem,
                               const QString& NomePasta, const QString& Caminho) {
    log_.IncluiLinhaLog(TLogExecucao::LinhaResultado(Numero, Transacao, Chave, Mensagem));
    if (NomePasta.isEmpty()) {
        return;
    }
    const QString nome = NomeArquivo(Caminho);
    const QString destino = Lote::CaminhoPasta(Pasta, NomePasta) + nome;
    // A file of that name already in the folder is never replaced: this one stays where it is.
    if (MoveSemSubstituir(Caminho, destino)) {
        ++movidos_;
        return;
    }
    // A file gone during its import has nothing left to move.
    if (!Existe(Caminho)) {
        return;
    }
    log_.IncluiLinhaLog(
        TLogExecucao::LinhaResultado(Numero, Transacao, Chave,
                                     QStringLiteral("Erro 2: Não foi possível mover o arquivo [") + nome +
                                         QStringLiteral("] para [") + destino + QStringLiteral("].")));
}
