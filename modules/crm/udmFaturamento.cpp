/*
 * Sets up the client datasets behind the customer and postal-code forms and answers two checks for
 * them. The constructor creates the datasets with their parameters and handlers, then the server
 * half, and finally ties the auxiliary dataset to the shared connection. The access-key check is
 * passed on to the server half, while the check for an already registered document queries the
 * connection directly and warns the user itself. The module publishes itself through a global
 * pointer for as long as it lives.
 */
#include "modules/crm/udmFaturamento.h"

#include "core/messages/QORUtilsMensagens.h"
#include "core/connection/SQLDataSetVorn.h"
#include "core/connection/udmConexao.h"
#include "platform/sql/SQLConnection.h"

// Set by the constructor and cleared by the destructor, so it is null while no module exists.
TdmFaturamento* dmFaturamento = nullptr;

TdmFaturamento::TdmFaturamento(QObject* owner) : TDataModuleClient(owner) {
    setObjectName(QStringLiteral("dmFaturamento"));
    dmFaturamento = this;
    cdsCEP = ClientDataSet(QStringLiteral("cdsCEP"));
    cdsCEPCad = ClientDataSet(QStringLiteral("cdsCEPCad"));
    cdsConUmCEP = ClientDataSet(QStringLiteral("cdsConUmCEP"));
    // The parameter names here and in the loop below match :Cep and :Cliente in the server half's
    // statements.
    cdsConUmCEP->Params.CreateParam(ftInteger, QStringLiteral("Cep"));
    cdsIncluiCliente = ClientDataSet(QStringLiteral("cdsIncluiCliente"));
    cdsPessoaFisica = ClientDataSet(QStringLiteral("cdsPessoaFisica"));
    cdsPessoaJuridica = ClientDataSet(QStringLiteral("cdsPessoaJuridica"));
    for (TClientDataSet* cds : {cdsIncluiCliente, cdsPessoaFisica, cdsPessoaJuridica}) {
        cds->Params.CreateParam(ftInteger, QStringLiteral("Cliente"));
    }
    cdsCategoriaCliente = ClientDataSet(QStringLiteral("cdsCategoriaCliente"));
    cdsProfissao = ClientDataSet(QStringLiteral("cdsProfissao"));
    cdsSegmento = ClientDataSet(QStringLiteral("cdsSegmento"));
    cdsAuxB = ClientDataSet(QStringLiteral("cdsAuxB"));
    cdsConCliente = ClientDataSet(QStringLiteral("cdsConCliente"));
    cdsConVeiculo = ClientDataSet(QStringLiteral("cdsConVeiculo"));
    cdsConVeiculo->Params.CreateParam(ftInteger, QStringLiteral("CLIENTE"));
    for (TClientDataSet* cds : {cdsCEP, cdsCEPCad, cdsConUmCEP, cdsIncluiCliente, cdsPessoaFisica,
                                cdsPessoaJuridica, cdsCategoriaCliente, cdsProfissao, cdsSegmento}) {
        UsaHandlersPadrao(*cds);
    }
    // These three get only the reconcile handler. Their counterparts in the server half are
    // declared without a statement of their own.
    for (TClientDataSet* cds : {cdsAuxB, cdsConCliente, cdsConVeiculo}) {
        cds->OnReconcileError = &TDataModuleClient::cdsPadraoReconcileError;
    }
    sdsAux = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsAux"));

    dmFaturamentoServer_ = CriaServidorPar<TdmFaturamentoServer>();
    // Unlike the client datasets above, this one works on the shared connection itself.
    sdsAux->SetSQLConnection(dmConexao->SQLConnection);
    sdsAux->Tecnologia = tClientServer;
}

TdmFaturamento::~TdmFaturamento() {
    // A later instance may have taken over the pointer, and it must not be cleared by the end of
    // an older one.
    if (dmFaturamento == this) {
        dmFaturamento = nullptr;
    }
}

bool TdmFaturamento::ValidaChaveAcessoNFe(const QString& Chave, const QString& UF, const QString& AnoMes,
                                          const QString& Modelo, const QString& Serie, const QString& Numero,
                                          int Cliente, QString& Mensagem) {
    return dmFaturamentoServer_->ValidaChaveAcessoNFe(Chave, UF, AnoMes, Modelo, Serie, Numero, Cliente,
                                                      Mensagem);
}

bool TdmFaturamento::VerificaCpfCnpjCadastrado(const QString& CpfCnpj, const QString& Tipo, int Cliente) {
    // An empty document cannot be a duplicate, so no query is run.
    if (CpfCnpj.isEmpty()) {
        return false;
    }
    // A Tipo other than "F" is looked up as a CNPJ. Both statements return the same three columns,
    // so the loop below serves either, and their order makes the lowest-numbered other customer
    // the one reported.
    const QString sql =
        Tipo == QLatin1String("F")
            ? QStringLiteral(
                  "Select FPF.CPF CODIGO, FCL.CLIENTE, FCL.NOME from FAT_PESSOA_FISICA FPF, FAT_CLIENTE FCL "
                  "where FPF.CPF = :DOCUMENTO and FCL.CLIENTE = FPF.CLIENTE order by FCL.CLIENTE")
            : QStringLiteral(
                  "Select FPJ.CGC CODIGO, FCL.CLIENTE, FCL.NOME from FAT_PESSOA_JURIDICA FPJ, FAT_CLIENTE "
                  "FCL where FPJ.CGC = :DOCUMENTO and FCL.CLIENTE = FPJ.CLIENTE order by FCL.CLIENTE");
    TParams params;
    // Compared as text, so the document must be written the way the table stores it.
    params.CreateParam(ftString, QStringLiteral("DOCUMENTO")).SetAsString(CpfCnpj);
    auto linhas = dmConexao->SQLConnection->OpenCursor(sql, &params);
    // The document may be registered for the edited customer and for another one as well.
    while (linhas->Next()) {
        // With Cliente 10 and rows for 10 and 25, the first row is skipped and 25 is reported.
        const qint64 outro = linhas->Value(1).toLongLong();
        if (outro != Cliente) {
            ExibeMensagem(QStringLiteral("CPF/CNPJ já cadastrado para o cliente [") + QString::number(outro) +
                              QStringLiteral("] ") + linhas->Value(2).toString(),
                          mtWarning, {mbOK});
            return true;
        }
    }
    return false;
}
