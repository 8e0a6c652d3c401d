#pragma once
// The client half of the connection data-module pair: owns the one database connection, sets it up
// for the configured database kind and creates the server half that runs the statements.

#include <QObject>
#include <QString>
#include <memory>

#include "core/connection/SQLDataSetVorn.h"
#include "core/connection/SQLMonitor.h"
#include "core/connection/uDataModulePair.h"
#include "platform/data/ClientDataSet.h"
#include "platform/sql/SQLConnection.h"

class QTimer;
class TParams;
class TdmConexaoServer;

// The provider name of a client dataset in this pair: its name with the first prefix ("sds" for a
// TSQLDataSetVorn, else "cds") replaced by "dsp", case-sensitive.
QString NomeProvedor(const TClientDataSet& dataSet);

class TdmConexao : public TDataModuleClient {
    Q_OBJECT
public:
    explicit TdmConexao(QObject* owner = nullptr);
    ~TdmConexao() override;

    // Driver settings of SQLConnection from the application context, then a new server half.
    // Does nothing while connected.
    void AtribuiConexao();
    // Creates dmConexaoServer owned by this module on the shared connection.
    void CriaServidor();

    void SQLConnectionAfterConnect();
    void tmrMemoriaTimer();

    // Statement API: each forwards to the same-named operation of dmConexaoServer. Failures give
    // false (or '' / 0) and keep their text for GetMensagemErro.
    bool ExecutaDML(const QString& sPfComando, bool pClonaConexao = false, const TParams* Params = nullptr);
    bool ExecutaDireto(const QString& sPfComando);
    bool ExecutaDMLParam(TSQLDataSet& sdsPfDataset);
    // First column of the first row: '' / -1 / -1 when no row, '' / 0 / 0 on failure.
    QString ExecutaSQLString(const QString& sPfComando);
    int ExecutaSQLInteger(const QString& sPfComando);
    double ExecutaSQLFloat(const QString& sPfComando);
    // A new in-memory copy of the query's rows, owned by the caller. With a table the copy writes
    // its posts and deletes back at once; pChave (";"-separated) names the key fields.
    bool RetornaDataset(std::unique_ptr<TClientDataSet>& PfcdsTemp, const QString& sPfComando,
                        const QString& pTabela = QString(), const QString& pChave = QString());
    // Writes the set's change log to pTabela; true when at most pMaxErro rows were refused.
    bool ApplyUpdatesMem(TClientDataSet& pCds, const QString& pTabela, int pMaxErro,
                         const QString& pChave = QString());
    // Rows of a JSON write record ("tabela", "where", "acao", "dataset"): on the server's own set,
    // or on the caller's dataset.
    void GravaBanco(const QString& pJson);
    void GravaBanco(const QString& pJson, TClientDataSet& pDataset);
    // Fills pColuna of every row with the first column of pSQL's rows, joined by pSeparador.
    bool PovoaColunaDataset(TClientDataSet& pCds, const QString& pColuna, const QString& pSQL,
                            const QString& pSeparador);
    void FechaSds(const QString& pNomeSds);
    QString GetMensagemErro() const;
    void SetMensagemErro(const QString& sPfMensagemErro);

    // One transaction slot: start only when EmTransacao is false, end only what you started.
    bool IniciaTransacao();
    bool ComitaTransacao();
    bool RollbackTransacao();
    bool EmTransacao() const;
    // "I" starts, "C" commits, "R" rolls back, all only when PEmTransacao is false.
    void TratarTransacao(const QString& PTipo, bool PEmTransacao);
    QString RetornaIDBD();
    double RetornaIDGeralBD();
    // The labels of the current version's scripts not yet run, each followed by a blank, in catalogue
    // order; '' when all ran or the version is not in the catalogue.
    QString RetornaScriptsPendentes();

    // Sessions and the SQL trace.
    // False when the session row could not be written (GetMensagemErro says why).
    bool IncluiSessaoUsuario(int Usuario);
    void RemoveSessaoAtiva();
    double RetornaIDSessaoUsuario() const;
    void HabilitaMonitor(bool pAtivar);
    void SQLMonitor1LogTrace();

    TSQLConnection* SQLConnection;
    TSQLMonitor* SQLMonitor1;
    TClientDataSet* cdsServidores;
    TClientDataSet* cdsAux;
    TClientDataSet* cdsConsulta;
    TSQLDataSetVorn* sdsTransacao;
    TClientDataSet* cdsTransacao;
    QTimer* tmrMemoria;

private:
    TdmConexaoServer& ServidorAtual() const;
    bool AbreConsulta(const QString& sPfComando, const QString& pChave);
    std::unique_ptr<TClientDataSet> NovoDataSetRetorno(const QString& pTabela, const QString& pChave);
    void ConfiguraOracle();
    void ConfiguraInterbase();
    void ConfiguraDB2();
    void ConfiguraSQLServer();
};

// The working set above which the memory timer trims the process, in KB.
constexpr qint64 LimiteMemoriaKB = 120000;
inline bool MemoriaAcimaDoLimite(qint64 memoriaKB) {
    return memoriaKB > LimiteMemoriaKB;
}

extern TdmConexao* dmConexao;
