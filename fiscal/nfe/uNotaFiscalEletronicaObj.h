#pragma once
// The in-memory NF-e: one electronic invoice with its groups, items, taxes and protocol, the access key
// and the plain routines of the model (check digit, CNPJ/CPF fill, the reading entry).

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "platform/datetime/DateTime.h"

// Setter rules of the model's text properties. Each takes its text by value: a text that already
// keeps the rule is given back as it came, moved, without a copy of its own.
namespace NFeSetter {
QString Limpo(QString value);            // cleaned, "&" written as "e"
QString LimpoComE(QString value);        // cleaned, "&" kept
QString LimpoNomeDest(QString value);    // cleaned, "&" allowed and kept
QString LimpoInfAdProd(QString value);   // cleaned, ".,%" allowed, "&" written as "e"
QString LimpoInfAdFisco(QString value);  // cleaned, "&" kept, line breaks as blanks
QString LimpoInfCpl(QString value);      // cleaned, "&" as "e", line breaks as blanks
QString SemBrancos(QString value);       // every blank removed
QString NCM(QString value);              // first 8 characters
QString CSTIcms(QString value);          // 3 characters kept, else 2 left-padded with "0"
QString CSTIpi(QString value);           // always 2 characters left-padded with "0"
}  // namespace NFeSetter

QString CompletaCNPJ(QString value);
QString CompletaCPF(QString value);

// A text property whose setter applies a rule on assignment. A text handed over (a reader's new
// text) goes through the rule and into place without touching its count of users.
template <QString (*Regra)(QString)>
class TTextoRegra {
public:
    TTextoRegra& operator=(QString value) {
        value_ = Regra(std::move(value));
        return *this;
    }
    operator const QString&() const { return value_; }
    const QString& Value() const { return value_; }
    friend bool operator==(const TTextoRegra& a, const QString& b) { return a.value_ == b; }

private:
    QString value_;
};

// A group of the model held in place: reached as through a pointer, as its users always have, without
// an allocation of its own (an invoice has some ten groups and each item fifteen).
template <class T>
class TGrupo {
public:
    T* operator->() { return &valor_; }
    const T* operator->() const { return &valor_; }
    T& operator*() { return valor_; }
    const T& operator*() const { return valor_; }
    T* get() { return &valor_; }
    const T* get() const { return &valor_; }

private:
    T valor_;
};

using TTextoLimpo = TTextoRegra<NFeSetter::Limpo>;
using TTextoCNPJ = TTextoRegra<CompletaCNPJ>;
using TTextoCPF = TTextoRegra<CompletaCPF>;
using TTextoSemBrancos = TTextoRegra<NFeSetter::SemBrancos>;

enum TVersao { tv110, tv200, tv300, tv310, tv400 };
enum TFormaPagamento { fpAVista, fpAPrazo, fpOutros };
enum TTipoNota { tnEntrada, tnSaida };
enum TTipoImpressao { tiRetrato, tiPaisagem };
enum TFormaEmissao {
    feNormal,
    feContingenciaOFF,
    feContingenciaSCAN,
    feDPEC,
    feSVCAN,
    feSVCRS,
    feContingenciaNFCE,
    feContingenciaFSDA
};
enum TTipoAmbiente { taProducao, taHomologacao };
enum TFinalidade { fnNormal, fnComplementar, fnAjuste, fnDevolucaoRetorno };
enum TProcessoEmissao { peAplicativoContribuinte, peAvusaFisco, peAvulsaSiteFisco, peAvulsaAplicativoFisco };
enum TTipoPessoa { tpPessoaJuridica, tpPessoaFisica, tpOutros };
enum TModalidadeFrete {
    pcEmitente,
    pcDestinatario,
    pcTerceito,
    pcProprioRemetente,
    pcProprioDestinataio,
    pcSemFrete
};
enum TModDetBaseCalculoICMS { miMargemValorAgregado, miPauta, miPrecoTabelado, miValorOperacao };
enum TModDetBaseCalculoICMSST {
    msPrecoTabelado,
    msListaNegativa,
    msListaPositiva,
    msListaNeutra,
    msMargemValorAgregado,
    msPauta,
    msValorOperacao
};
enum TTipoOperacaoVeic { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };

// ---- header groups ----

struct TRefNF {
    int cUF = 0;
    QString AAMM, CNPJ, modelo;
    int serie = 0;
    int nNF = 0;
};

struct TRefNFP {
    int cUF = 0;
    QString AAMM, CNPJCPF, IE, modelo;
    int serie = 0;
    int nNF = 0;
};

struct TRefECF {
    QString modelo, nECF, nCOO;
};

struct TNFref {
    QString refNFe;
    TGrupo<TRefNF> RefNF;
    TGrupo<TRefNFP> RefNFP;
    QString refCTe;
    TGrupo<TRefECF> RefECF;
    QString RefNFeSig;
};

struct TIde {
    int cUF = 0;
    double cNF = 0;
    TTextoLimpo natOp;
    TFormaPagamento indPag = fpAVista;
    QString modNF;
    int serie = 0;
    // The text of ide/serie when it held no integer: serie then reads 0, itself a valid series.
    QString serieIlegivel;
    double nNF = 0;
    TDateTime dhEmi = 0;
    TDateTime dhSaiEnt = 0;
    TTipoNota tpNF = tnEntrada;
    int idDest = 0;
    int cMunFG = 0;
    std::vector<std::unique_ptr<TNFref>> NFref;
    TTipoImpressao tpImp = tiRetrato;
    TFormaEmissao tpEmis = feNormal;
    int cDV = 0;
    TTipoAmbiente tpAmb = taProducao;
    TFinalidade finNFe = fnNormal;
    QString indFinal;
    QString indPres;
    TProcessoEmissao procEmi = peAplicativoContribuinte;
    QString verProc;
    TDateTime dhCont = 0;
    TTextoLimpo xJust;
    int indIntermed = 0;
};

struct TEndereco {
    TTextoLimpo xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    TTextoLimpo xMun, UF;
    int CEP = 0;
    int cPais = 0;
    TTextoLimpo xPais;
    QString fone;
};

struct TEmitente {
    TTextoCNPJ CNPJ;
    TTextoCPF CPF;
    TTextoLimpo xNome, xFant;
    TGrupo<TEndereco> enderEmit;
    QString IE, IEST, IM, CNAE;
    TTextoLimpo Email;
    QString CRT;
};

class TDestinatario {
public:
    // Zero-filled to 11 (CPF) or 14 (CNPJ) by TipoPessoa at the moment of the assignment.
    void SetCNPJCPF(const QString& value);
    const QString& CNPJCPF() const { return cnpjCpf_; }

    QString idEstrangeiro;
    TTipoPessoa TipoPessoa = tpPessoaJuridica;
    TTextoRegra<NFeSetter::LimpoNomeDest> xNome;
    TGrupo<TEndereco> enderDest;
    QString indIEDest;
    TTextoSemBrancos IE;
    QString ISUF, IM;
    TTextoLimpo Email;
    bool TpFisProdRural = false;

private:
    QString cnpjCpf_;
};

class TautXML {
public:
    // A blank value changes nothing; over 11 characters it is a CNPJ, else a CPF.
    void SetCNPJCPF(const QString& value);
    const QString& CNPJCPF() const { return cnpjCpf_; }

private:
    QString cnpjCpf_;
};

// One transport volume: the freight group holds the first in its own fields.
struct TVolume {
    int qVol = 0;
    QString esp, marca, nVol;
    double pesoL = 0, pesoB = 0;
    QStringList lacres;  // nLacre of each seal
};

class TFrete {
public:
    // A blank value changes nothing; otherwise zero-filled by TipoPessoa.
    void SetCNPFCPF(const QString& value);
    const QString& CNPFCPF() const { return cnpfCpf_; }
    // The volumes as a file lists them: the first in the freight's own fields, the others after it.
    // None leaves the freight as it was.
    void SetVolumes(std::vector<TVolume> volumes);

    TModalidadeFrete modFrete = pcEmitente;
    TTipoPessoa TipoPessoa = tpPessoaJuridica;
    TTextoLimpo xNome;
    TTextoSemBrancos IE;
    TTextoLimpo xEnder, xMun;
    QString UF;
    double vServ = 0, vBCRet = 0, pICMSRet = 0, vICMSRet = 0;
    QString CFOP;
    int cMunFG = 0;
    QString placa, UFPlaca, RNTC;
    int qVol = 0;
    QString esp, marca, nVol;
    double pesoL = 0, pesoB = 0;
    QStringList lacres;  // the first volume's seals
    // The volumes after the first, as a received file lists them.
    std::vector<TVolume> OutrosVolumes;

private:
    QString cnpfCpf_;
};

// The billing summary as a received file carries it; empty for an invoice of the suite.
struct TFatura {
    QString nFat;
    double vOrig = 0, vDesc = 0, vLiq = 0;

    bool Preenchida() const { return !nFat.isEmpty() || vOrig != 0 || vDesc != 0 || vLiq != 0; }
};

struct TTitulo {
    QString nDup;
    TDateTime dVenc = 0;
    double vDup = 0;
};

struct TObsCont {
    QString xCampo, xTexto;
};

struct TObsFisco {
    QString xCampo, xTexto;
};

struct TExporta {
    QString UFEmbarq, xLocEmbarq;
};

struct TProtocolo {
    TDateTime DtHrAutorizacao = 0;
    QString nProt, CMsg, XMsg;
};

struct Tcard {
    QString CNPJ;
    int tBand = 0;
    QString cAut;
    int tpIntegra = 0;
    QString CNPJReceb, idTermPag;
};

struct TTPag {
    int tPag = 0;
    QString xPag;
    double vPag = 0;
    QString CNPJPag, UFPag;
    TGrupo<Tcard> card;
    TDateTime dPag = 0;
};

struct TInfIntermed {
    QString CNPJ, idCadIntTran;
};

struct TCompra {
    QString xNEmp;
    TTextoLimpo xPed;
    QString xCont;
};

struct TLocal {
    QString CpfCnpj;
    TTextoLimpo Nome, Logradouro;
    QString Numero;
    TTextoLimpo Complemento, Bairro;
    QString CodMunicipio;
    TTextoLimpo NomeMunicipio;
    QString UF, CEP, CodPais, NomePais, Telefone, Email, IE;
};

struct TRespTec {
    QString CNPJ, XContato, Email, Fone, IdCSRT, CSRT;
};

// ---- item side ----

struct TIcms {
    QString orig;
    TTextoRegra<NFeSetter::CSTIcms> CST;
    TModDetBaseCalculoICMS modBC = miMargemValorAgregado;
    double pRedBC = 0, vBC = 0, pICMS = 0, vICMS = 0;
    TModDetBaseCalculoICMSST modBCST = msPrecoTabelado;
    double pMVAST = 0, pRedBCST = 0, vBCST = 0, pICMSST = 0, vICMSST = 0;
    QString UFST;
    double pBCOp = 0;
    double vBCSTRet = 0, vICMSSTRet = 0;
    QString motDesICMS;
    QString indDeduzDeson;
    double pCredSN = 0, vCredICMSSN = 0;
    double vBCSTDest = 0, vICMSSTDest = 0;
    double vICMSDeson = 0;
    double vICMSOp = 0, pDif = 0, vICMSDif = 0;
    double pST = 0;
    double vBCFCP = 0, pFCP = 0, vFCP = 0;
    double pFCPDif = 0, vFCPDif = 0, vFCPEfet = 0;
    double vBCFCPST = 0, pFCPST = 0, vFCPST = 0;
    double vBCFCPSTRet = 0, pFCPSTRet = 0, vFCPSTRet = 0;
    double pRedBCEfet = 0, vBCEfet = 0, pICMSEfet = 0, vICMSEfet = 0;
    double vICMSSubstituto = 0;
};

struct TIPI {
    QString clEnq, CNPJProd, cSelo;
    double qSelo = 0;
    QString cEnq;
    TTextoRegra<NFeSetter::CSTIpi> CST;
    double vBC = 0, pIPI = 0, vIPI = 0;
};

struct TII {
    double vBC = 0, vDespAdu = 0, vII = 0, vIOF = 0;
};

struct TPIS {
    QString CST;
    double vBC = 0, pPIS = 0, vPIS = 0;
    double qBCProd = 0, vAliqProd = 0;  // the quantity form: taxed quantity and amount per unit
};

struct TPISST {
    double vBC = 0, pPIS = 0, vPIS = 0;
    double qBCProd = 0, vAliqProd = 0;
    QString indSomaPISST;
};

struct TCOFINS {
    QString CST;
    double vBC = 0, pCOFINS = 0, vCOFINS = 0;
    double qBCProd = 0, vAliqProd = 0;
};

struct TCOFINSST {
    double vBC = 0, pCOFINS = 0, vCOFINS = 0;
    double qBCProd = 0, vAliqProd = 0;
    QString indSomaCOFINSST;
};

struct TISSQN {
    double vBC = 0, vAliq = 0, vISSQN = 0;
    int cMunFG = 0;
    QString cListServ, cSitTrib;
    double vDeducao = 0, vOutro = 0, vDescIncond = 0, vDescCond = 0;
    int indISSRet = 0;
    double vISSRet = 0;
    int indISS = 0;
    QString cServico, cMun, cPais, nProcesso;
    int indIncentivo = 0;
};

struct TICMSUFDest {
    double vBCUFDest = 0, pFCPUFDest = 0, pICMSUFDest = 0, pICMSInter = 0, pICMSInterPart = 0;
    double vFCPUFDest = 0, vICMSUFDest = 0, vICMSUFRemet = 0, vBCFCPUFDest = 0;
};

struct TImpostoDevolvido {
    double pDevol = 0;
    double vIPIDevol = 0;
};

struct TDI {
    QString nDI;
    TDateTime dDI = 0;
    QString xLocDesemb, UFDesemb;
    TDateTime dDesemb = 0;
    QString tpViaTransp;
    double vAFRMM = 0;
    QString tpIntermedio, CNPJ, UFTerceiro, cExportador;
    int nAdicao = 0;
    int nSeqAdic = 0;
    QString cFabricante;
    double vDescDI = 0;
};

struct TVeiculos {
    TTipoOperacaoVeic tpOp = toVendaConcessionaria;
    QString chassi, cCor;
    TTextoLimpo xCor;
    QString pot, CM3, pesoL, pesoB, nSerie, tpComb, nMotor, CMKG, dist;
    double RENAVAM = 0;
    int anoMod = 0, anoFab = 0;
    QString tpPint;
    int tpVeic = 0, espVeic = 0;
    QString VIN;
    int condVeic = 0;
    QString cMod, cCorDENATRAN;
    int lota = 0, tpRest = 0;
};

struct TCombustivel {
    double vBCICMS = 0, vICMS = 0, vBCICMSST = 0, vICMSST = 0;
};

struct TImposto {
    double vTotTrib = 0;
    TGrupo<TIcms> ICMS;
    TGrupo<TIPI> IPI;
    TGrupo<TII> II;
    TGrupo<TPIS> Pis;
    TGrupo<TPISST> PisST;
    TGrupo<TCOFINS> Cofins;
    TGrupo<TCOFINSST> CofinsST;
    TGrupo<TISSQN> ISSQN;
    TGrupo<TICMSUFDest> ICMSUFDest;
};

struct TProduto {
    int nItem = 0;  // the det's own number, so that a skipped det does not renumber the rest
    TTextoLimpo cProd;
    QString cEAN, cBarra;
    TTextoLimpo xProd;
    TTextoRegra<NFeSetter::NCM> NCM;
    QStringList NVE;
    QString CEST, EXTIPI, genero, CFOP, uCom;
    double qCom = 0, vUnCom = 0, vProd = 0;
    QString cEANTrib, cBarraTrib, uTrib;
    double qTrib = 0, vUnTrib = 0, vFrete = 0, vSeg = 0, vDesc = 0, vOutro = 0;
    int indTot = 0;
    TTextoLimpo xPed;
    QString nItemPed, cProdANP, descANP;
    TGrupo<TVeiculos> veicProd;
    TGrupo<TDI> DI;
    QString nFCI;
    TGrupo<TCombustivel> Combustivel;
    TGrupo<TImposto> Imposto;
    TGrupo<TImpostoDevolvido> ImpostoDevolvido;
    TTextoRegra<NFeSetter::LimpoInfAdProd> infAdProd;
    bool IndicadorEscala = true;
    QString CNPJFab, CodBeneficioFiscal, CCredPresumido;
    double PCredPresumido = 0, VCredPresumido = 0;
    QString CodBenefFiscalRBC;
};

// ---- totals ----

struct TTotalICMS {
    double vBC = 0, vICMS = 0, vICMSDeson = 0, vFCPUFDest = 0, vICMSUFDest = 0, vICMSUFRemet = 0;
    double vBCST = 0, vST = 0, vProd = 0, vFrete = 0, vSeg = 0, vDesc = 0, vII = 0, vIPI = 0;
    double vPIS = 0, vCOFINS = 0, vOutro = 0, vNF = 0, vFCP = 0, vFCPST = 0, vFCPSTRet = 0;
    double vIPIDevol = 0, vBCFCPUFDest = 0;
    double vTotTrib = 0;
};

struct TTotalISSQN {
    double vServ = 0, vBC = 0, vISS = 0, vPIS = 0, vCOFINS = 0;
    TDateTime dCompet = 0;
    double vDeducao = 0, vOutro = 0, vDescIncond = 0, vDescCond = 0, vISSRet = 0;
    QString cRegTrib;
};

struct TTotalRetencaoTributos {
    double vRetPIS = 0, vRetCOFINS = 0, vRetCSLL = 0, vBCIRRF = 0, vIRRF = 0, vBCRetPrev = 0, vRetPrev = 0;
};

// ---- the document ----

class TNotaFiscalEletronica {
public:
    TNotaFiscalEletronica();
    ~TNotaFiscalEletronica();
    TNotaFiscalEletronica(const TNotaFiscalEletronica&) = delete;
    TNotaFiscalEletronica& operator=(const TNotaFiscalEletronica&) = delete;

    // Builds the key when it is empty, otherwise nothing (cDV included).
    void GeraChave();
    const QString& ChaveDeAcesso();
    void SetChaveDeAcesso(const QString& value) { chave_ = value; }
    // The contingency additional-data code, built anew on every read.
    const QString& DadosAdicionais();

    TProtocolo& Protocolo() { return *protocolo_; }

    TGrupo<TIde> Identificacao;
    TGrupo<TEmitente> Emitente;
    TGrupo<TDestinatario> Destinatario;
    std::vector<std::unique_ptr<TProduto>> Produtos;
    TGrupo<TTotalICMS> TotalICMS;
    TGrupo<TTotalISSQN> TotalISSQN;
    TGrupo<TTotalRetencaoTributos> TotalRetencaoTributos;
    TGrupo<TFrete> Frete;
    TGrupo<TFatura> Fatura;
    std::vector<std::unique_ptr<TTitulo>> Titulos;
    std::vector<std::unique_ptr<TObsCont>> ObsCont;
    TGrupo<TExporta> Exporta;
    TTextoRegra<NFeSetter::LimpoInfAdFisco> infAdFisco;
    TTextoRegra<NFeSetter::LimpoInfCpl> infCpl;
    bool ImpValDesc = false;
    bool ImpTotDesc = false;
    bool ImpPerDesc = false;
    bool NaoImpIPIItem = false;
    bool ImpDtHrSaida = false;
    QString ImpCRT = QStringLiteral("N");
    QString TranspBranco;
    bool PreencherXPag = true;
    TVersao Versao = tv110;
    QString RegDpec;
    std::vector<std::unique_ptr<TautXML>> AutXML;
    std::vector<std::unique_ptr<TTPag>> Pag;
    std::vector<std::unique_ptr<TInfIntermed>> InfIntermed;
    int TimeZone = 0;
    double vTroco = 0;
    TGrupo<TRespTec> RespTecnico;
    TGrupo<TLocal> LocalEntrega;
    TGrupo<TLocal> LocalRetirada;
    TGrupo<TCompra> Compra;
    std::vector<std::unique_ptr<TObsFisco>> ObsFisco;
    bool GeraIndSomaPISCOFINSST = false;
    bool GeraCBarra = false;
    bool GeraICMSPART = false;
    bool Vigencia_NT2021_004 = false;
    bool Vigencia_NT2019_001 = false;
    bool Vigencia_NT2023_004 = false;
    bool UsaVornTef = false;
    bool MeioPlendo = false;
    QString NProc;
    int IndProc = 0;
    QString TpAto;

private:
    TGrupo<TProtocolo> protocolo_;
    QString chave_;
    QString dadosAdicionais_;
};

// Modulo-11 check digit over each character's code minus 48 (so letters of an alphanumeric CNPJ
// count as the official rule says); weights 2..PesoMaximo from the right. Never raises.
QString CalculaModulo11(const QString& Digitos, int PesoMaximo, bool RetornaResto);

// The one entry that turns NF-e XML into a document: True on failure, with the reader's text in Erro.
bool XMLToNotaFiscal(const QString& Xml, TNotaFiscalEletronica& Nota, QString& Erro);
// The same from the file's UTF-8 bytes. The parser works in place: bytes handed over (a file's
// readAll()) are parsed without a copy; bytes the caller keeps are copied once.
bool XMLToNotaFiscal(QByteArray Utf8, TNotaFiscalEletronica& Nota, QString& Erro);
