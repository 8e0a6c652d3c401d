#pragma once
// One run of the batch import over a folder, without a window: at most 50 "*.xml" files (any case of
// the extension, in name order), each read, checked (recipient, access key, supplier), handed to the
// import, logged and moved into the result folder of its outcome. A failing file never stops the
// run, unless the database cannot take a write: then the run stops at that file. A file that meets
// the database locked by another process, or that stops the run, stays in the input folder; a file
// is never overwritten in a result folder. A run holds its input folder for itself, and checks that
// the access key is free inside the write transaction that stores the invoice, so that two runs
// never store one invoice twice. The window fills the options and the import step and shows the
// progress.

#include <QString>
#include <QStringList>
#include <functional>

#include "batch/uLeituraAntecipada.h"

class TLogExecucao;
class TSQLConnection;
class TNotaFiscalEletronica;

// The outcome of the import of one file: the folder it goes to and its log message.
struct TResultadoImportacao {
    bool Importada = false;
    QString Pasta;
    QString Mensagem;
};

// What a run did.
struct TResumoLote {
    bool Executou = false;  // the options were valid and the result folders stand
    bool Concluiu = false;  // the walk ended normally (no error outside the files)
    int Processados = 0;    // files taken by this run
    int Movidos = 0;        // of them, files moved out of the input folder
    int TotalNaPasta = 0;   // XML files found, also beyond the run's limit
    QString Motivo;         // why the run did not start, or why it stopped before its end
};

namespace Lote {

inline const QString kImportados = QStringLiteral("XMLsImportados");
inline const QString kOutroDestinatario = QStringLiteral("NfeDeOutroDestinatario");
inline const QString kJaExistente = QStringLiteral("NfeJaExistente");
inline const QString kOutrosErros = QStringLiteral("OutrosErros");
inline const QString kFornInexiste = QStringLiteral("FornInexiste");
inline const QString kFaltaCadItem = QStringLiteral("FaltaCadItem");
constexpr int kMaximoArquivos = 50;
// Far above any real invoice: a larger file is refused before it is read.
constexpr qint64 kTamanhoMaximoXML = 10 * 1024 * 1024;
// Tries of an invoice that met another workstation's change of the same row (rolled back whole each
// time), and the longest pause between two, in milliseconds.
constexpr int kTentativasConflito = 8;
constexpr int kPausaConflitoMs = 400;
// A fast walk lets the window's events through at most this often (milliseconds) rather than after
// each file: a pass costs about as much as a file's own steps outside the import.
constexpr qint64 kIntervaloEventosMs = 50;

// The walk's commits reach the disk this many at a time: the system's work for a sync, on the
// walk's core, grows less than the count of commits it covers.
constexpr int kGravacoesPorSincronia = 6;
// A file's log line and move wait, at most, until this many files after it are taken: its commit
// reaches the disk meanwhile (TSQLConnection::AfterDurable), in the sync of its group, which has
// the time of a whole group's files for it, so that the walk seldom waits even for a slow disk.
constexpr int kArquivosAteGravacaoDuravel = 2 * kGravacoesPorSincronia + 1;
// The files read ahead of their turn, at most, and the bytes they may hold: their reads fill the
// walk's waits on the disk, above all a checkpoint of the database's log (some 4 ms every 30 files).
constexpr int kArquivosLidosAdiante = 32;
constexpr qint64 kBytesLidosAdiante = qint64{4} << 20;
// The result folders in the order a run creates them.
QStringList PastasResultado();
// The path of a result folder under the input folder, with its trailing separator.
QString CaminhoPasta(const QString& Entrada, const QString& Nome);
// The folder's XML files ("*.xml" in any case): the first Maximo names in name order, and how many
// there are.
struct TListagem {
    QStringList Nomes;
    int Total = 0;
};
TListagem ArquivosXML(const QString& Pasta, qsizetype Maximo);
// The summary shown after a run: where each outcome's files went.
QString TextoResumo(const QString& Entrada);
// The folder and message of a file from the import dialog's outcome fields.
TResultadoImportacao ResultadoDaTela(bool NotaImportada, const QString& Advertencia, const QString& Erro,
                                     const QString& NomeArquivo);
// The file an invoice is stored from, as the batch notes it: this workstation's name and the file's
// full path (their last 255 characters), so that a run tells a file of its own folder from another
// workstation's copy of it.
QString OrigemDoArquivo(const QString& Caminho);
// Marks the imported invoice of the logged-in branch with status "L" and notes its file's origin,
// by which a later run knows the file it finds still waiting; raises when none is marked.
void MarcaNotaLegado(const QString& Chave, const QString& Origem);
// Takes the access key for the invoice the open transaction is about to look for and store (see
// FAT_RESERVA_CHAVE_NFE). Another workstation's transaction holding it makes this one wait, up to
// the lock wait; one that took it and committed meanwhile makes it a conflict naming the table.
void ReservaChave(TSQLConnection& Conexao, const QString& Chave);
// A run of the full 50 files goes on in a new copy of the program, unless it moved none of them:
// then a new copy would only meet the same files again.
bool DeveRelancar(const TResumoLote& Resumo);

}  // namespace Lote

class TProcessaLote {
public:
    explicit TProcessaLote(TLogExecucao& Log);

    QString Pasta;
    QString Transacao;  // as the picker leaves it, the code in single quotes
    QString Departamento;

    // The import of one checked file (the dialog in batch mode).
    std::function<TResultadoImportacao(const QString& CodFornecedor, const QString& Caminho)>
        ImportaNotaViaTela;
    // Progress of the window; optional.
    std::function<void(const QString& Texto, int Maximo)> IniciaProgresso;
    std::function<void()> AvancaProgresso;
    // Moves the focus to the control a failing option check names ("edtDirEntradaXML",
    // "grpTransacao", "grpDepartamento"); optional.
    std::function<void(const QString& Controle)> FocoEm;

    // The option checks, the result folders and whether files can be moved out of the input folder;
    // each failure shows its message.
    bool ValidaParametrosExecucao();
    // One run; the log is emptied first when the options pass.
    TResumoLote ProcessaPastaXML();
    // The read of the walk's next file ahead of its turn.
    TLeituraAntecipada& LeituraAntecipada() { return leitura_; }

private:
    // Imports the file at Caminho; the files of Adiante are given to the read ahead meanwhile.
    void ImportaArquivoXML(const QString& Caminho, const QStringList& Adiante);
    // True when the invoice met a conflict with another workstation, was rolled back and may be tried
    // again (podeRepetir); the file is then neither moved nor logged.
    bool ProcessaNotaLegado(TNotaFiscalEletronica& Nota, const QString& Caminho, bool podeRepetir);
    bool ValidaNotaLegado(TNotaFiscalEletronica& Nota, const QString& Caminho, QString& CodFornecedor);
    // The file's log line and move, once the commits so far are on disk.
    void RegistraResultado(double Numero, const QString& Chave, const QString& Mensagem, const QString& Pasta,
                           const QString& Caminho);
    void RegistraJa(double Numero, const QString& Chave, const QString& Mensagem, const QString& Pasta,
                    const QString& Caminho);
    bool CriaPastaResultado(const QString& Caminho);
    // Whether the folder takes and gives up files; else shows why.
    bool PastaGravavel(const QString& Caminho);
    // A file whose invoice an earlier run of the batch stored but could not move: it goes on to
    // "XMLsImportados" now.
    bool ImportadaPorExecucaoAnterior(double Numero, const QString& Chave, const QString& Caminho);
    // The refusal of a run: its message box, its log line and the summary's reason.
    void Recusa(const QString& Texto);
    // Logs a file that failed through the database rather than through itself, and leaves it in the
    // input folder; false when the database reported no such failure.
    bool RegistraFalhaDoBanco(TNotaFiscalEletronica& Nota, const QString& Caminho);
    // The database failure met was another workstation's change of the same row.
    bool ConflitoComOutraEstacao() const;

    TLogExecucao& log_;
    int movidos_ = 0;
    QString interrupcao_;  // why the run stops before its next file
    QString motivoRecusa_;
    // Last: its thread ends before the rest of the run.
    TLeituraAntecipada leitura_{Lote::kTamanhoMaximoXML, Lote::kArquivosLidosAdiante,
                                Lote::kBytesLidosAdiante};
};
