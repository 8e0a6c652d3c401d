#pragma once
// The client half of the part-selection pair: the selection, branch-stock, alternative and kit
// datasets of the part-search screens, the profitability registers and the internal-mail datasets
// the main window binds; their persistent, calculated and looked-up fields are made once.

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>

#include "core/connection/SQLDataSetVorn.h"
#include "core/connection/uDataModulePair.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldType.h"

class TdmGeralBDServer;

class TdmGeralBD : public TDataModuleClient {
    Q_OBJECT
public:
    explicit TdmGeralBD(QObject* owner = nullptr);
    ~TdmGeralBD() override;

    void SetaConexao();
    // Gives the client datasets their fields, once per module. A step that fails is reported and
    // leaves the module unprepared, so that the next call tries again; raises what the report
    // does not cover.
    void PreparaCampos();
    bool Preparado() const { return dtsspreparados; }

    TdmGeralBDServer* dmGeralBDServer = nullptr;

    // Public fields the part-search screens set before opening the selection.
    QString sPbDeptoPromo, sPbValorizacao, sPbUFCLiente, sPbTipoTransacao, Origem;
    double dPbPctPolitica1Gar = 0, dPbPctPolitica2Gar = 0, dPbPctPolitica3Gar = 0, dPbPctPolitica4Gar = 0;
    bool bPbUtilizaPoliticaItem = false;
    int iPbDepartamento = 0;
    int iPbIndicadorPresenca = 0;
    QStringList Promocoes;
    QStringList Validades;

    // The display text of the selection's DISPONIVEL, for screens that attach it: the row just
    // computed shows its availability, any other asks for it.
    void cdsSelPecaDISPONIVELGetText(TField& Sender, QString& Text, bool DisplayText);

    TClientDataSet* cdsRevenda;
    TClientDataSet* cdsDetPeca;
    TClientDataSet* cdsAlternativa;
    TClientDataSet* cdsSelPeca;
    TClientDataSet* cdsKitCon;
    TClientDataSet* cdsMensagemRec;
    TClientDataSet* cdsMensagemEnv;
    TClientDataSet* cdsPrecoRegiao;
    TClientDataSet* cdsObjetivoDepartamento;
    TClientDataSet* cdscustoRentabilidade;
    TClientDataSet* cdsCustoRentabilidadeLote;
    TSQLDataSetVorn* sdsMensagemRec2;
    TSQLDataSetVorn* sdsSelPeca2;
    TSQLDataSetVorn* sdsItensPromo;
    TSQLDataSetVorn* sdsAux;
    // The users whose logins the mail datasets show.
    TClientDataSet* cdsUsuarioCon;

private:
    void CriaComponentes();
    // The editing rules of a register (keys required, applied at once) or of a mail dataset (applied
    // by the caller); the audit of each change under the key fields joined by "-".
    void LigaRegistro(TClientDataSet& dataSet, const QString& tabela, const QStringList& chave, bool aplicaAoGravar);
    void LigaRegistros();
    void cdsPadraoBeforeOpenGeralBD(TDataSet& dataSet);
    // The selection: promotions in force when it opens, and the computed values of each row.
    void cdsSelPecaBeforeOpen(TDataSet& dataSet);
    void cdsSelPecaCalcFields(TDataSet& dataSet);
    double PrecoComPartilha(TDataSet& dataSet, double preco);
    QString DeptoValidoPromocao(const QString& sPfDepartamentos) const;
    void BuscaDadosSelPeca(double& pGiroIdeal, double& pPrecoReal, double& pPrecoCusto, double& pDisponivel,
                           int& pPrazoEntrega, QString& pClABC123, QString& pTemPromocao, int pItemEstoque,
                           int pItemEstoqueSubstituto, bool pPreco, const QString& pValorizacao,
                           const QString& pPromocoes, double pPctPolitica1Gar, double pPctPolitica2Gar,
                           double pPctPolitica3Gar, double pPctPolitica4Gar, double pValPreco,
                           bool pUtilizaPoliticaItem, int pDepartamento, double dLcPctPoliticaOrigem);
    void BuscaPercAcrePartilha(int pCFOP, const QString& pUFCliente, double& pPercAcrescimoPartilha);
    // The general module's field builder for each dataset, from one read of the statement; a
    // dataset that already has its fields is left as it is.
    bool PreparaCamposSds(const QString& sql, std::initializer_list<TDataSet*> destinos);

    // The rows before the last delete, for its audit.
    std::unique_ptr<TClientDataSet> cdsLcDelete;
    QString sPvTipoAuditoria;
    bool dtsspreparados = false;
    int iPvItemEstoque = 0;
    double dPvDisponivel = 0;
    double dPvPrecoCusto = 0;
};

extern TdmGeralBD* dmGeralBD;
