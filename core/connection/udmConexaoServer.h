#pragma once
// The server half of the connection data-module pair: lives in the same process as its client
// half, on the client's connection, and owns the SQL datasets and providers the program's
// statements and look-ups run through.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/connection/uDataModulePair.h"
#include "platform/data/DataSetProvider.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLDataSet.h"

class QTimer;

class TdmConexaoServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmConexaoServer(QObject* owner = nullptr);
    ~TdmConexaoServer() override;

    // Binds the module to the shared connection; the argument is the application context.
    void SetaConexao(QObject* apl);

    // Statement API (the client half forwards here).
    // Params: values of the statement's ":NAME" marks, when it has any.
    bool ExecutaDML(const QString& sPfComando, bool pClonaConexao, const TParams* Params = nullptr);
    bool ExecutaDireto(const QString& sPfComando);
    bool ExecutaDMLParam(TSQLDataSet& sdsPfDataset);
    QString ExecutaSQLString(const QString& sPfComando);
    int ExecutaSQLInteger(const QString& sPfComando);
    double ExecutaSQLFloat(const QString& sPfComando);
    // The first value of a query on a dataset of its own; '' on failure (text kept).
    QString ExecutaSQLStringLocal(const QString& sPfComando);
    void SetChaveSdsConsulta(const QString& pChave);
    bool ApplyUpdatesMem(const TDataPacket& delta, const QString& pTabela, int pMaxErro,
                         const QString& pChave);
    void GravaBanco(const QString& pJson);
    // The primary-key columns of the table joined by ",", by the catalogue of the database kind.
    QString ChavePrimaria(const QString& tabela);
    void FechaSds(const QString& pNomeSds);
    QString GetMensagemErro() const { return sPvMensagemErro; }
    void SetMensagemErro(const QString& texto) { sPvMensagemErro = texto; }
    bool IniciaTransacao();
    bool ComitaTransacao();
    bool RollbackTransacao();
    bool EmTransacao() const;
    QString RetornaIDBD();
    double RetornaIDGeralBD();

    // Sessions of GER_SESSAO_USUARIO and their keep-alive.
    // False when the row could not be written (GetMensagemErro says why).
    bool IncluiSessaoUsuario(int Usuario, const QString& pExeName);
    void RemoveSessaoAtiva();
    double RetornaIDSessaoUsuario() const { return idSessaoAtiva; }
    void tmrSessoesTimer();
    // The local clock the clean-up stamp is compared with; tests move it.
    std::function<TDateTime()> RelogioLocal;
    // The pseudo-random part of a new session number, below 10000; tests fix it.
    std::function<int()> ParteAleatoria;

    // Statement datasets.
    TSQLDataSet* sdsExecutaSQL;
    TSQLDataSet* sdsExecutaDML;
    TSQLDataSet* sdsConsultaLoc;
    TSQLDataSet* sdsConsultaExt;

    // Dataset and provider pairs.
    TSQLDataSet* sdsSelRegistro;
    TDataSetProvider* dspSelRegistro;
    TSQLDataSet* sdsEditSelRegistro;
    TDataSetProvider* dspEditSelRegistro;
    TSQLDataSet* sdsBuscaUmRegistro;
    TDataSetProvider* dspBuscaUmRegistro;
    TSQLDataSet* sdsBuscaInativo;
    TDataSetProvider* dspBuscaInativo;
    TSQLDataSet* sdsTipoTela;
    TDataSetProvider* dspTipoTela;
    TSQLDataSet* sdsAux;
    TDataSetProvider* dspAux;
    TSQLDataSet* sdsDBGridQOR;
    TDataSetProvider* dspDBGridQOR;
    TSQLDataSet* sdsDBGridPanelQOR;
    TDataSetProvider* dspDBGridPanelQOR;
    TSQLDataSet* sdsConfigGrade;
    TDataSetProvider* dspConfigGrade;
    TSQLDataSet* sdsConfigGradeAux;
    TDataSetProvider* dspConfigGradeAux;
    TSQLDataSet* sdsConsulta;
    TDataSetProvider* dspConsulta;
    TSQLDataSet* sdsFileTextCam;
    TDataSetProvider* dspFileTextCam;
    TSQLDataSet* sdsFileTextReg;
    TDataSetProvider* dspFileTextReg;
    TSQLDataSet* sdsExecutaDMLParamDS;
    TDataSetProvider* dspExecutaDMLParamDS;
    TSQLDataSet* sdsTransacao;
    TDataSetProvider* dspTransacao;
    TSQLDataSet* sdsGravaRegistro;
    TDataSetProvider* dspGravaRegistro;
    TSQLDataSet* sdsAgenda;
    TDataSetProvider* dspAgenda;
    TSQLDataSet* sdsAgendaProc;
    TDataSetProvider* dspAgendaProc;
    TSQLDataSet* sdsEmailSMS;
    TDataSetProvider* dspEmailSMS;
    TSQLDataSet* sdsRevendaAtual;
    TDataSetProvider* dspRevendaAtual;
    TSQLDataSet* sdsAux1;
    TDataSetProvider* dspAux1;
    TClientDataSet* cdsAux1;

    QString sPvMensagemErro;  // text of the last failure
    QString sPvTabela;        // table name for the write provider
    QString sPvChave;         // ";"-separated key fields for the next open of sdsConsulta
    int idUsuario = -1;
    double idSessaoAtiva = -1;
    bool tPbTD = false;  // the one transaction this module opened is still open
    QTimer* tmrSessoes;

private:
    enum class TValorSQL { Texto, Inteiro, Real };
    QVariant ExecutaSQLValor(const QString& sPfComando, const QString& rotina, TValorSQL tipo);
    void GravaLogErro(TSQLDataSet& dataSet, const QString& mensagem, const QString& comando,
                      const QString& rotina);
    void CriaComponentes();
    void DSServerModuleCreate();
    void DSServerModuleDestroy();
    void sdsAgendaAfterOpen(TDataSet& dataSet);
    void sdsConsultaAfterOpen(TDataSet& dataSet);
    void dspGravaRegistroGetTableName(QString& tableName);
    bool Oracle() const;
};

// The select of a JSON write record: the table's rows matched by the key fields that the record
// carries, as parameters of the same names ("where 1 = 0" without any). Names must be identifiers.
QString TextoGravaBanco(const QString& tabela, const TClientDataSet& linhas, const QStringList& chaves,
                        QStringList& chavesUsadas);
// Writes each row of the record into destino (opened per row on its key parameters): deletes the
// found row for "E", otherwise edits it or appends one; fields are copied by name.
void GravaLinhasJson(TClientDataSet& linhas, const QStringList& chavesUsadas, bool exclusao,
                     TClientDataSet& destino);

extern TdmConexaoServer* dmConexaoServer;
