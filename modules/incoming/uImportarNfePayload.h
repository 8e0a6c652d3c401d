#pragma once
// What a caller outside the program hands the incoming-invoice module to import one NF-e (the options
// of the import dialog, the document already read, the answers to the import's questions and the
// confirmed item mapping), and the holders the module hands back: the note it stored, the item
// mapping to confirm and the stock item to register.

#include <QChar>
#include <QString>
#include <memory>
#include <vector>

#include "core/messages/DlgFrontend.h"
#include "platform/datetime/DateTime.h"

class TNotaFiscalEletronica;

enum TTagItemXML : unsigned char { cProd, xProd };
enum TImportaMVA : unsigned char { arquivoXml, referenciaCFOP };
enum TImportacst : unsigned char { cstArquivoXml, CodigoTributacao };
enum TBuscaNCM : unsigned char { arquivoXmlBusca, cadastroDoItemBusca };
enum TBaixaPedido : unsigned char { pedido, pedidoMontadora };
enum TRemoverTipo : unsigned char { PrefixoRetirar, SufixoRetirar, NenhumRetirar };
enum TAcrescentarTipo : unsigned char { PrefixoTipo, SufixoTipo, NenhumTipo };

// One XML item against the stock item chosen for it.
class TRegMntItemXML : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    QString ItemEstoqueXml;
    QString DesItemEstoqueXml;
    QString ItemEstoque;
    QString DesItemEstoque;
    int CestXml = 0;
    int CestCad = 0;
    int NcmXml = 0;
    int NcmCad = 0;
    int ExtipiXml = 0;
    int ExtipiCad = 0;
};

// The item mapping handed to the caller for confirmation.
class TMntItemXML : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;
    void AddRegMntItemXML(std::unique_ptr<TRegMntItemXML> Novo);
    int ContaListaMntItemXML() const { return static_cast<int>(ListaMntItemXML.size()); }
    void LimparListaMntItemXML() { ListaMntItemXML.clear(); }

    std::vector<std::unique_ptr<TRegMntItemXML>> ListaMntItemXML;
};

// A stock item to be registered from an XML item that no stock item matches.
class TNovoItemEstoque {
public:
    QString ItemEstoqueXml;
    QString DesItemEstoque;
    QString PosicaoFiscal;
    QString CodigoExtarifario;
    double AliquotaIPI = 0;
    QString CodEAN_GTIN;
    QString CodEAN_Trib_GTIN;
    QString UnidadeMedida;
    double BasePIS = 0;
    double BaseCOFINS = 0;
};

class TMntItemEstoque : public TObjetoSerializavel {
public:
    TMntItemEstoque() : MntItemEstoque(std::make_unique<TNovoItemEstoque>()) {}
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    std::unique_ptr<TNovoItemEstoque> MntItemEstoque;
};

// The key of a note the import stored in FAT_MOVIMENTO_CAPA.
class TRefNotaImportada {
public:
    int Empresa = 0;
    int Revenda = 0;
    int Numero = 0;
    QString Serie;
    QString Transacao;
    int Contador = 0;
};

class TNotaImportada : public TObjetoSerializavel {
public:
    TNotaImportada() : RefNotaImportada(std::make_unique<TRefNotaImportada>()) {}
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    std::unique_ptr<TRefNotaImportada> RefNotaImportada;
};

// Everything one call of TdmNotasEntrada::ImportarNfe needs. The caller keeps it across the calls of
// one import: the answers, the pre-note key, Serie, IncluirNota, the origin and the mapping list carry
// the state from one call to the next.
class TImportarNfePayload {
public:
    TImportarNfePayload();
    ~TImportarNfePayload();
    TImportarNfePayload(const TImportarNfePayload&) = delete;
    TImportarNfePayload& operator=(const TImportarNfePayload&) = delete;

    void AddRegMntItemXML(std::unique_ptr<TRegMntItemXML> Novo);
    int ContaListaMntItemXML() const { return static_cast<int>(ListaMntItemXML.size()); }
    void LimparMntItemXML() { ListaMntItemXML.clear(); }

    // The question "Deseja gerar uma Pré-Nota para o XML importado?" is asked.
    bool ConfirmarUsaPreNota() const { return FUsaTagXProdXml; }
    void SetConfirmarUsaPreNota(bool valor) { FUsaTagXProdXml = valor; }

    int Empresa = 0;
    int Revenda = 0;
    int Usuario = 0;
    QString NomeOrigemExecucao;
    QString TipoTransacao;
    QString Transacao;
    QString Departamento;
    QString CodFornecedor;
    QString NotaOrigem;
    QString SerieOrigem;
    QString TransacaoOrigem;
    int ViaTransporte = 0;
    TTagItemXML TagItemXML = cProd;
    TImportaMVA ImportaMVA = arquivoXml;
    bool APedidos = false;
    bool RegimeEspecialST = false;
    bool ICMSDesoneradoDescNota = false;
    TImportacst Importacst = cstArquivoXml;
    TBuscaNCM BuscaNCM = arquivoXmlBusca;
    TBaixaPedido BaixaPedido = pedido;
    bool RemoverZeros = false;
    bool RemoverBarras = false;
    bool Removertraco = false;
    bool RemoverEspacos = false;
    bool Removeponto = false;
    TRemoverTipo RemoverTipo = PrefixoRetirar;
    QString RemoverTexto;
    TAcrescentarTipo AcrescentarTipo = PrefixoTipo;
    QString AcrescentarTexto;
    bool CodigocomCor = false;
    QString UFFornecedor;
    QString CNPJouCPF;
    bool ImprimeNFImportados = false;
    bool UsaNissanRIM = false;
    bool Trasquel = false;
    bool OpcaoAtualizaNota = false;
    QString PedidoVolvo;
    int EmpresaOrigem = 0;
    int RevendaOrigem = 0;
    int OperacaoOrigem = 0;
    int NFOrigem = 0;
    double BasePIS = 0;
    double BaseCofins = 0;
    double ValorPIS = 0;
    double ValorCofins = 0;
    bool SubtItensComConfirmacaoAutomatica = false;
    bool OpcaoAtualizaItem = false;
    double ValICMSDiferido = 0;
    double TotBaseIpi = 0;
    std::unique_ptr<TNotaFiscalEletronica> NotaFiscalEletronica;
    QString ArquivoXML;
    bool IncluirNota = true;
    QString Serie;
    bool ItemComTrocaTributacao = false;
    QString CliForSimplesNacional;
    int EmpresaTra = 0;
    int RevendaTra = 0;
    int OperacaoTra = 0;
    int NFOrigemTra = 0;
    bool GerarPreNota = false;
    int NumeroPreNF = 0;
    QString SeriePreNF;
    int ContadorPreNF = 0;
    QString SubtipoTransacao;
    QString TemBaseICMSReduzido;
    bool ImportarvOutro = false;
    bool Validar = false;
    bool OpcaoNaoImportaXMLSemPed = false;
    // Answers: the null character until asked, then "S" or "N".
    QChar RespostaPreNotaXML;
    QChar RespostaNotaComNovoContador;
    QChar RespostaAtualizaNFcomXML;
    std::unique_ptr<TMntItemEstoque> MntItemEstoque;
    std::vector<std::unique_ptr<TRegMntItemXML>> ListaMntItemXML;

private:
    bool FUsaTagXProdXml = false;
};

// Whole days from DataBase (its time cut off) to DataLimite, the fraction cut off; -1 when DataBase's
// day is later than DataLimite.
int DiasEntreDatas(TDateTime DataLimite, TDateTime DataBase);
