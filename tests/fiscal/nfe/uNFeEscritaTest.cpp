// The NF-e writer: every sample read, written in its own layout and read again keeps its values;
// the text of the groups for the cases that fix it; the layouts' rules on what may be written.

#include <QDateTime>
#include <QRegularExpression>
#include <functional>
#include <pugixml.hpp>

#include "NFeTestes.h"
#include "fiscal/nfe/uNFeEscrita.h"
#include "fiscal/nfe/uNFeSerializer.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/text/FormatSettings.h"

namespace {

// Runs invoices through TNFeSerializer and checks three things: the XML text, the error text and
// the model left behind. Samples are read by Le, written by Escreve, read again and compared field
// by field by ComparaNotas. Hand-made cases start from NotaSimples, change a few fields and look
// up the output by path through TSaida. The writer's flag, text and error travel together in
// TResultado, so one value tells a check whether the note was written or refused. The larger tests
// are tables whose rows are run by one loop.
struct TResultado {
    bool ok = false;
    QString xml;
    QString erro;
};

// Takes the caller's serializer, so a test can set options on it first or write twice with it and
// see whether one run affects the next. The note is a non-const reference, which is why several
// cases look at the model again after writing.
TResultado Escreve(TNotaFiscalEletronica& nota, TNFeSerializer& serializer) {
    TResultado r;
    r.ok = serializer.NotaToXML(nota, r.xml, r.erro);
    return r;
}

// Builds a new serializer for each call, so nothing set or left by an earlier write can reach this
// one.
TResultado Escreve(TNotaFiscalEletronica& nota) {
    TNFeSerializer serializer;
    return Escreve(nota, serializer);
}

// The reader's return value runs opposite to the writer's: false is the good result here, while
// NotaToXML gives true on success. The check does not stop the test, so after a failed read the
// caller still gets a non-null note holding whatever was filled.
std::unique_ptr<TNotaFiscalEletronica> Le(const QString& xml) {
    auto nota = std::make_unique<TNotaFiscalEletronica>();
    QString erro;
    EXPECT_FALSE(XMLToNotaFiscal(xml, *nota, erro)) << erro.toStdString() << xml.toStdString();
    return nota;
}

// The output parsed, to look at its elements by path from NFe.
class TSaida {
public:
    // load_buffer makes its own copy of the bytes, so the local UTF-8 array may go away when the
    // constructor ends. Text that does not parse, the empty text of a refused note included, is
    // reported as a test failure here.
    explicit TSaida(const QString& xml) {
        const QByteArray utf8 = xml.toUtf8();
        EXPECT_TRUE(doc_.load_buffer(utf8.constData(), utf8.size())) << xml.toStdString();
    }
    // Paths start below infNFe, and an empty path gives infNFe itself, which the group order test
    // uses. When several elements match, the first in document order is returned. When none does,
    // the result is a null node, which converts to false and has empty text and no children.
    pugi::xml_node No(const char* caminho) const {
        return doc_.first_element_by_path((std::string("NFe/infNFe/") + caminho).c_str());
    }
    bool Tem(const char* caminho) const { return bool(No(caminho)); }
    // An absent element and an empty one both give an empty string, so a check that something was
    // not written has to use Tem.
    QString Texto(const char* caminho) const { return QString::fromUtf8(No(caminho).text().get()); }
    // The names of an element's children, in order.
    QStringList Filhos(const char* caminho) const {
        QStringList nomes;
        // children() also yields text nodes, whose name is empty, so the list is meaningful for
        // elements that hold other elements rather than text.
        for (pugi::xml_node filho : No(caminho).children()) {
            nomes << QString::fromUtf8(filho.name());
        }
        return nomes;
    }
    // Counts direct children only, and only under the first element the path finds. With
    // "transp/vol" and "lacres" it counts the seals of the first volume, not those of all volumes.
    int Quantos(const char* caminho, const char* nome) const {
        int n = 0;
        for (pugi::xml_node filho = No(caminho).child(nome); filho; filho = filho.next_sibling(nome)) {
            ++n;
        }
        return n;
    }

private:
    // Owns the tree that the nodes returned by No point into, so those nodes must not be kept
    // longer than the TSaida they came from.
    pugi::xml_document doc_;
};

// A contingency time written by the run: the clock's time now, with the invoice's zone.
#define EXPECT_HORA_DA_EXECUCAO(texto)                                                                    \
    do {                                                                                                  \
        const QString hora = (texto);                                                                     \
        EXPECT_TRUE(hora.endsWith(QLatin1String("-03:00"))) << hora.toStdString();                        \
        const QDateTime escrita = QDateTime::fromString(hora.left(19), Qt::ISODate);                      \
        EXPECT_LT(std::abs(escrita.secsTo(QDateTime::currentDateTime())), 60) << hora.toStdString();       \
    } while (false)

// A small invoice that every layout can write: issuer and recipient in SP, one item.
std::unique_ptr<TNotaFiscalEletronica> NotaSimples(TVersao versao) {
    auto nota = std::make_unique<TNotaFiscalEletronica>();
    TNotaFiscalEletronica& n = *nota;
    n.Versao = versao;
    // Written as the "-03:00" offset behind the issue time. The time itself is not shifted by it.
    n.TimeZone = -3;
    TIde& i = *n.Identificacao;
    i.cUF = 35;
    // Shorter than the eight digits of the written element on purpose: the identification test
    // expects it padded to 00001234.
    i.cNF = 1234;
    i.natOp = QStringLiteral("VENDA");
    i.serie = 1;
    i.nNF = 1500;
    i.dhEmi = EncodeDateTime(2024, 4, 5, 10, 20, 30, 0);
    i.tpNF = tnSaida;
    i.cMunFG = 3550308;
    // Both indicators must be filled for a note to be written: cases below clear indFinal in 4.00
    // and blank indPres in 3.10 and expect a refusal. Only 2.00 does without them.
    i.indFinal = QStringLiteral("0");
    i.indPres = QStringLiteral("1");
    i.verProc = QStringLiteral("QUELTA 1.0");
    TEmitente& e = *n.Emitente;
    // The first eight digits, 07318446, differ from the serializer's default
    // RaizCNPJSempreHomologacao of 99999999, so this issuer is written with tpAmb 1 unless a test
    // changes one of the two.
    e.CNPJ = QStringLiteral("07318446000108");
    e.xNome = QStringLiteral("EMITENTE LTDA");
    e.enderEmit->xLgr = QStringLiteral("RUA A");
    e.enderEmit->nro = QStringLiteral("10");
    e.enderEmit->xBairro = QStringLiteral("CENTRO");
    e.enderEmit->cMun = 3550308;
    e.enderEmit->xMun = QStringLiteral("SAO PAULO");
    e.enderEmit->UF = QStringLiteral("SP");
    e.enderEmit->CEP = 1001000;
    e.enderEmit->cPais = 1058;
    e.enderEmit->xPais = QStringLiteral("BRASIL");
    e.IE = QStringLiteral("111222333444");
    e.CRT = QStringLiteral("3");
    TDestinatario& d = *n.Destinatario;
    d.SetCNPJCPF(QStringLiteral("41552908000276"));
    d.xNome = QStringLiteral("DESTINATARIO LTDA");
    d.enderDest->xLgr = QStringLiteral("AVENIDA B");
    d.enderDest->nro = QStringLiteral("20");
    d.enderDest->xBairro = QStringLiteral("BAIRRO");
    d.enderDest->cMun = 3509502;
    d.enderDest->xMun = QStringLiteral("CAMPINAS");
    d.enderDest->UF = QStringLiteral("SP");
    d.enderDest->CEP = 13036225;
    // The case for the test environment expects this number to be left out of the output and still
    // be here in the model afterwards.
    d.IE = QStringLiteral("244518730119");
    auto p = std::make_unique<TProduto>();
    p->cProd = QStringLiteral("P1");
    p->xProd = QStringLiteral("PECA");
    p->NCM = QStringLiteral("87089990");
    p->CFOP = QStringLiteral("5102");
    p->uCom = QStringLiteral("UN");
    p->uTrib = QStringLiteral("UN");
    // Quantity, unit price and value agree: 2 × 50 = 100. The same 100 is the ICMS base, and 18%
    // of it gives the 18 set as vICMS.
    p->qCom = 2;
    p->qTrib = 2;
    p->vUnCom = 50;
    p->vUnTrib = 50;
    p->vProd = 100;
    p->indTot = 1;
    // A goods item of the normal regime: ICMS 00 and PIS/COFINS 01 on the item's value.
    p->Imposto->ICMS->orig = QStringLiteral("0");
    p->Imposto->ICMS->CST = QStringLiteral("00");
    p->Imposto->ICMS->modBC = miValorOperacao;
    p->Imposto->ICMS->vBC = 100;
    p->Imposto->ICMS->pICMS = 18;
    p->Imposto->ICMS->vICMS = 18;
    p->Imposto->Pis->CST = QStringLiteral("01");
    p->Imposto->Cofins->CST = QStringLiteral("01");
    // p is null after the move, so the item can be reached only through n.Produtos from here on.
    n.Produtos.push_back(std::move(p));
    // The totals are set by hand and must be kept in step with the item. The cases build their
    // payments and instalments around this 100: 60 and 40.40 are expected to come out as 60 and
    // 40.00, and three times 33.33 as a sum of 100.00.
    n.TotalICMS->vProd = 100;
    n.TotalICMS->vNF = 100;
    return nota;
}

// Numbers the title from the current count, so the first is T1 and the second T2. These names are
// deliberately unlike the written ones: a case below expects T1 to come out as 001.
void AdicionaTitulo(TNotaFiscalEletronica& n, double valor) {
    auto t = std::make_unique<TTitulo>();
    t->nDup = QStringLiteral("T%1").arg(n.Titulos.size() + 1);
    t->dVenc = EncodeDate(2024, 5, 5);
    t->vDup = valor;
    n.Titulos.push_back(std::move(t));
}

// Appends in call order, which matters to cases that look at the last payment written or at
// n.Pag[1]. The card data stays at its defaults.
void AdicionaPagamento(TNotaFiscalEletronica& n, int tPag, double valor) {
    auto p = std::make_unique<TTPag>();
    p->tPag = tPag;
    p->vPag = valor;
    n.Pag.push_back(std::move(p));
}

// Does not make the name unique. Cases add ten or eleven notes all named PAG and leave the
// numbering to the writer.
void AdicionaObs(TNotaFiscalEletronica& n, const QString& campo, const QString& texto) {
    auto o = std::make_unique<TObsCont>();
    o->xCampo = campo;
    o->xTexto = texto;
    n.ObsCont.push_back(std::move(o));
}

// ---- round trips of the samples ----

void ComparaEndereco(const TEndereco& a, const TEndereco& b) {
    EXPECT_EQ(a.xLgr.Value(), b.xLgr.Value());
    EXPECT_EQ(a.nro.Value(), b.nro.Value());
    EXPECT_EQ(a.xCpl.Value(), b.xCpl.Value());
    EXPECT_EQ(a.xBairro.Value(), b.xBairro.Value());
    EXPECT_EQ(a.cMun, b.cMun);
    EXPECT_EQ(a.xMun.Value(), b.xMun.Value());
    EXPECT_EQ(a.UF.Value(), b.UF.Value());
    EXPECT_EQ(a.CEP, b.CEP);
    EXPECT_EQ(a.cPais, b.cPais);
    EXPECT_EQ(a.xPais.Value(), b.xPais.Value());
    EXPECT_EQ(a.fone, b.fone);
}

// The amounts are walked through lists of member pointers, so a new field is covered by adding it
// to a list. A failure shows the two values but not which member they came from. EXPECT_DOUBLE_EQ
// allows only a few units in the last place, which holds because the first note was itself read
// from decimal text.
void ComparaImpostos(const TImposto& a, const TImposto& b) {
    const TIcms& x = *a.ICMS;
    const TIcms& y = *b.ICMS;
    EXPECT_EQ(x.CST.Value(), y.CST.Value());
    EXPECT_EQ(x.orig, y.orig);
    EXPECT_EQ(x.modBC, y.modBC);
    EXPECT_EQ(x.modBCST, y.modBCST);
    for (double TIcms::*campo :
         {&TIcms::vBC, &TIcms::pICMS, &TIcms::vICMS, &TIcms::pRedBC, &TIcms::pMVAST, &TIcms::vBCST,
          &TIcms::pICMSST, &TIcms::vICMSST, &TIcms::vBCSTRet, &TIcms::vICMSSTRet, &TIcms::pCredSN,
          &TIcms::vCredICMSSN, &TIcms::vICMSDeson}) {
        EXPECT_DOUBLE_EQ(x.*campo, y.*campo);
    }
    EXPECT_EQ(a.IPI->CST.Value(), b.IPI->CST.Value());
    EXPECT_DOUBLE_EQ(a.IPI->vBC, b.IPI->vBC);
    EXPECT_DOUBLE_EQ(a.IPI->vIPI, b.IPI->vIPI);
    EXPECT_EQ(a.Pis->CST, b.Pis->CST);
    EXPECT_DOUBLE_EQ(a.Pis->vPIS, b.Pis->vPIS);
    EXPECT_EQ(a.Cofins->CST, b.Cofins->CST);
    EXPECT_DOUBLE_EQ(a.Cofins->vCOFINS, b.Cofins->vCOFINS);
    EXPECT_DOUBLE_EQ(a.II->vII, b.II->vII);
    EXPECT_DOUBLE_EQ(a.II->vBC, b.II->vBC);
    EXPECT_DOUBLE_EQ(a.II->vDespAdu, b.II->vDespAdu);
    EXPECT_DOUBLE_EQ(a.II->vIOF, b.II->vIOF);
    EXPECT_DOUBLE_EQ(a.vTotTrib, b.vTotTrib);
    EXPECT_EQ(a.IPI->clEnq, b.IPI->clEnq);
    EXPECT_EQ(a.IPI->CNPJProd, b.IPI->CNPJProd);
    EXPECT_EQ(a.IPI->cEnq, b.IPI->cEnq);
    const TICMSUFDest& u = *a.ICMSUFDest;
    const TICMSUFDest& v = *b.ICMSUFDest;
    for (double TICMSUFDest::*campo :
         {&TICMSUFDest::vBCUFDest, &TICMSUFDest::pFCPUFDest, &TICMSUFDest::pICMSUFDest,
          &TICMSUFDest::pICMSInter, &TICMSUFDest::pICMSInterPart, &TICMSUFDest::vFCPUFDest,
          &TICMSUFDest::vICMSUFDest, &TICMSUFDest::vICMSUFRemet}) {
        EXPECT_DOUBLE_EQ(u.*campo, v.*campo);
    }
}

// The item's code is added to each failure raised below, since the comparisons themselves do not
// say which item they belong to. Taxes are left out when the caller says the written text carried
// none.
void ComparaItem(const TProduto& a, const TProduto& b, bool comImpostos) {
    SCOPED_TRACE(a.cProd.Value().toStdString());
    EXPECT_EQ(a.nItem, b.nItem);
    for (auto campo :
         {&TProduto::cEAN, &TProduto::CEST, &TProduto::EXTIPI, &TProduto::CFOP, &TProduto::uCom,
          &TProduto::cEANTrib, &TProduto::uTrib, &TProduto::nItemPed, &TProduto::nFCI, &TProduto::cProdANP}) {
        EXPECT_EQ(a.*campo, b.*campo);
    }
    EXPECT_EQ(a.xProd.Value(), b.xProd.Value());
    EXPECT_EQ(a.NCM.Value(), b.NCM.Value());
    EXPECT_EQ(a.xPed.Value(), b.xPed.Value());
    EXPECT_EQ(a.infAdProd.Value(), b.infAdProd.Value());
    for (double TProduto::*campo :
         {&TProduto::qCom, &TProduto::vUnCom, &TProduto::vProd, &TProduto::qTrib, &TProduto::vUnTrib,
          &TProduto::vFrete, &TProduto::vSeg, &TProduto::vDesc, &TProduto::vOutro, &TProduto::PCredPresumido,
          &TProduto::VCredPresumido}) {
        EXPECT_DOUBLE_EQ(a.*campo, b.*campo);
    }
    EXPECT_EQ(a.indTot, b.indTot);
    EXPECT_EQ(a.CCredPresumido, b.CCredPresumido);
    // DI, like veicProd and ImpostoDevolvido below, is dereferenced without a null test, so both
    // items must own these objects. An item with no import or vehicle then simply compares default
    // values with default values.
    const TDI& x = *a.DI;
    const TDI& y = *b.DI;
    EXPECT_EQ(x.nDI, y.nDI);
    EXPECT_DOUBLE_EQ(x.dDI, y.dDI);
    EXPECT_EQ(x.xLocDesemb, y.xLocDesemb);
    EXPECT_EQ(x.UFDesemb, y.UFDesemb);
    EXPECT_DOUBLE_EQ(x.dDesemb, y.dDesemb);
    EXPECT_EQ(x.tpViaTransp, y.tpViaTransp);
    EXPECT_DOUBLE_EQ(x.vAFRMM, y.vAFRMM);
    EXPECT_EQ(x.tpIntermedio, y.tpIntermedio);
    EXPECT_EQ(x.CNPJ, y.CNPJ);
    EXPECT_EQ(x.UFTerceiro, y.UFTerceiro);
    EXPECT_EQ(x.cExportador, y.cExportador);
    EXPECT_EQ(x.nAdicao, y.nAdicao);
    EXPECT_EQ(x.nSeqAdic, y.nSeqAdic);
    EXPECT_EQ(x.cFabricante, y.cFabricante);
    EXPECT_DOUBLE_EQ(x.vDescDI, y.vDescDI);
    const TVeiculos& v = *a.veicProd;
    const TVeiculos& w = *b.veicProd;
    EXPECT_EQ(v.tpOp, w.tpOp);
    for (auto campo : {&TVeiculos::chassi, &TVeiculos::cCor, &TVeiculos::pot, &TVeiculos::CM3,
                       &TVeiculos::pesoL, &TVeiculos::pesoB, &TVeiculos::nSerie, &TVeiculos::tpComb,
                       &TVeiculos::nMotor, &TVeiculos::CMKG, &TVeiculos::dist, &TVeiculos::tpPint,
                       &TVeiculos::VIN, &TVeiculos::cMod, &TVeiculos::cCorDENATRAN}) {
        EXPECT_EQ(v.*campo, w.*campo);
    }
    EXPECT_EQ(v.xCor.Value(), w.xCor.Value());
    for (int TVeiculos::*campo :
         {&TVeiculos::anoMod, &TVeiculos::anoFab, &TVeiculos::tpVeic, &TVeiculos::espVeic,
          &TVeiculos::condVeic, &TVeiculos::lota, &TVeiculos::tpRest}) {
        EXPECT_EQ(v.*campo, w.*campo);
    }
    EXPECT_DOUBLE_EQ(a.ImpostoDevolvido->pDevol, b.ImpostoDevolvido->pDevol);
    if (comImpostos) {
        ComparaImpostos(*a.Imposto, *b.Imposto);
    }
}

// What the readers fill. The item taxes are compared once the document carries them.
void ComparaNotas(TNotaFiscalEletronica& a, TNotaFiscalEletronica& b, bool comImpostos) {
    EXPECT_EQ(a.ChaveDeAcesso(), b.ChaveDeAcesso());
    const TIde& i = *a.Identificacao;
    const TIde& j = *b.Identificacao;
    EXPECT_EQ(i.cUF, j.cUF);
    EXPECT_DOUBLE_EQ(i.cNF, j.cNF);
    EXPECT_EQ(i.natOp.Value(), j.natOp.Value());
    EXPECT_EQ(i.indPag, j.indPag);
    EXPECT_EQ(i.modNF, j.modNF);
    EXPECT_EQ(i.serie, j.serie);
    EXPECT_DOUBLE_EQ(i.nNF, j.nNF);
    EXPECT_DATA(i.dhEmi, j.dhEmi);
    EXPECT_DATA(i.dhSaiEnt, j.dhSaiEnt);
    EXPECT_EQ(a.TimeZone, b.TimeZone);
    EXPECT_EQ(i.tpNF, j.tpNF);
    EXPECT_EQ(i.idDest, j.idDest);
    EXPECT_EQ(i.cMunFG, j.cMunFG);
    EXPECT_EQ(i.tpImp, j.tpImp);
    EXPECT_EQ(i.tpEmis, j.tpEmis);
    EXPECT_EQ(i.cDV, j.cDV);
    EXPECT_EQ(i.tpAmb, j.tpAmb);
    EXPECT_EQ(i.finNFe, j.finNFe);
    EXPECT_EQ(i.indFinal, j.indFinal);
    EXPECT_EQ(i.indPres, j.indPres);
    EXPECT_EQ(i.procEmi, j.procEmi);
    EXPECT_EQ(i.verProc, j.verProc);
    EXPECT_EQ(i.indIntermed, j.indIntermed);
    // Only the number of references is compared here. What an NFref holds is looked at by the case
    // about referenced documents.
    EXPECT_EQ(i.NFref.size(), j.NFref.size());
    const TEmitente& e = *a.Emitente;
    const TEmitente& f = *b.Emitente;
    EXPECT_EQ(e.CNPJ.Value(), f.CNPJ.Value());
    EXPECT_EQ(e.xNome.Value(), f.xNome.Value());
    EXPECT_EQ(e.xFant.Value(), f.xFant.Value());
    ComparaEndereco(*e.enderEmit, *f.enderEmit);
    EXPECT_EQ(e.IE, f.IE);
    EXPECT_EQ(e.IEST, f.IEST);
    EXPECT_EQ(e.IM, f.IM);
    EXPECT_EQ(e.CNAE, f.CNAE);
    EXPECT_EQ(e.CRT, f.CRT);
    const TDestinatario& d = *a.Destinatario;
    const TDestinatario& g = *b.Destinatario;
    EXPECT_EQ(d.CNPJCPF(), g.CNPJCPF());
    EXPECT_EQ(d.idEstrangeiro, g.idEstrangeiro);
    EXPECT_EQ(d.xNome.Value(), g.xNome.Value());
    ComparaEndereco(*d.enderDest, *g.enderDest);
    EXPECT_EQ(d.IE.Value(), g.IE.Value());
    EXPECT_EQ(d.ISUF, g.ISUF);
    EXPECT_EQ(d.indIEDest, g.indIEDest);
    EXPECT_EQ(d.Email.Value(), g.Email.Value());
    // The two places are sampled by a few fields, not compared in full. The elements and order of
    // a delivery address are checked by the 3.10 delivery case.
    EXPECT_EQ(a.LocalEntrega->CpfCnpj, b.LocalEntrega->CpfCnpj);
    EXPECT_EQ(a.LocalEntrega->Logradouro.Value(), b.LocalEntrega->Logradouro.Value());
    EXPECT_EQ(a.LocalEntrega->CEP, b.LocalEntrega->CEP);
    EXPECT_EQ(a.LocalRetirada->CpfCnpj, b.LocalRetirada->CpfCnpj);
    // Must stop here on a mismatch, because the loop indexes both lists with one counter and would
    // run past the end of the shorter. ASSERT leaves only this function: the remaining comparisons
    // are skipped, but the calling test goes on.
    ASSERT_EQ(a.Produtos.size(), b.Produtos.size());
    for (std::size_t k = 0; k < a.Produtos.size(); ++k) {
        ComparaItem(*a.Produtos[k], *b.Produtos[k], comImpostos);
    }
    const TTotalICMS& t = *a.TotalICMS;
    const TTotalICMS& u = *b.TotalICMS;
    for (double TTotalICMS::*campo :
         {&TTotalICMS::vBC, &TTotalICMS::vICMS, &TTotalICMS::vICMSDeson, &TTotalICMS::vBCST, &TTotalICMS::vST,
          &TTotalICMS::vFCPST, &TTotalICMS::vProd, &TTotalICMS::vFCP, &TTotalICMS::vFrete, &TTotalICMS::vSeg,
          &TTotalICMS::vDesc, &TTotalICMS::vII, &TTotalICMS::vIPIDevol, &TTotalICMS::vPIS,
          &TTotalICMS::vCOFINS, &TTotalICMS::vOutro, &TTotalICMS::vNF}) {
        EXPECT_DOUBLE_EQ(t.*campo, u.*campo);
    }
    // The writer takes this total from the items and not from the model, as the case about the
    // total IPI shows, so it is compared only when the item taxes were written too.
    if (comImpostos) {
        EXPECT_DOUBLE_EQ(t.vIPI, u.vIPI);
    }
    EXPECT_DOUBLE_EQ(a.TotalISSQN->vServ, b.TotalISSQN->vServ);
    EXPECT_DOUBLE_EQ(a.TotalRetencaoTributos->vIRRF, b.TotalRetencaoTributos->vIRRF);
    const TFrete& fr = *a.Frete;
    const TFrete& fs = *b.Frete;
    EXPECT_EQ(fr.modFrete, fs.modFrete);
    EXPECT_EQ(fr.TipoPessoa, fs.TipoPessoa);
    EXPECT_EQ(fr.CNPFCPF(), fs.CNPFCPF());
    EXPECT_EQ(fr.xNome.Value(), fs.xNome.Value());
    EXPECT_EQ(fr.IE.Value(), fs.IE.Value());
    EXPECT_EQ(fr.xEnder.Value(), fs.xEnder.Value());
    EXPECT_EQ(fr.xMun.Value(), fs.xMun.Value());
    EXPECT_EQ(fr.UF, fs.UF);
    EXPECT_DOUBLE_EQ(fr.vServ, fs.vServ);
    EXPECT_EQ(fr.cMunFG, fs.cMunFG);
    EXPECT_EQ(fr.placa, fs.placa);
    EXPECT_EQ(fr.UFPlaca, fs.UFPlaca);
    EXPECT_EQ(fr.RNTC, fs.RNTC);
    EXPECT_EQ(fr.qVol, fs.qVol);
    EXPECT_EQ(fr.esp, fs.esp);
    EXPECT_EQ(fr.marca, fs.marca);
    EXPECT_EQ(fr.nVol, fs.nVol);
    EXPECT_DOUBLE_EQ(fr.pesoL, fs.pesoL);
    EXPECT_DOUBLE_EQ(fr.pesoB, fs.pesoB);
    // Sizes first again, for the shared index below. The same holds for the notes, the fiscal
    // notes, the authorised readers and the payments further down.
    ASSERT_EQ(a.Titulos.size(), b.Titulos.size());
    for (std::size_t k = 0; k < a.Titulos.size(); ++k) {
        EXPECT_EQ(a.Titulos[k]->nDup, b.Titulos[k]->nDup);
        EXPECT_DOUBLE_EQ(a.Titulos[k]->dVenc, b.Titulos[k]->dVenc);
        EXPECT_DOUBLE_EQ(a.Titulos[k]->vDup, b.Titulos[k]->vDup);
    }
    EXPECT_EQ(a.infAdFisco.Value(), b.infAdFisco.Value());
    EXPECT_EQ(a.infCpl.Value(), b.infCpl.Value());
    ASSERT_EQ(a.ObsCont.size(), b.ObsCont.size());
    for (std::size_t k = 0; k < a.ObsCont.size(); ++k) {
        EXPECT_EQ(a.ObsCont[k]->xCampo, b.ObsCont[k]->xCampo);
        EXPECT_EQ(a.ObsCont[k]->xTexto, b.ObsCont[k]->xTexto);
    }
    // ImpTotDesc is not compared: the reader sets it for notes of others, which it does not keep.
    EXPECT_EQ(a.ImpPerDesc, b.ImpPerDesc);
    EXPECT_EQ(a.TranspBranco, b.TranspBranco);
    EXPECT_EQ(a.RegDpec, b.RegDpec);
    EXPECT_EQ(a.NProc, b.NProc);
    EXPECT_EQ(a.Compra->xNEmp, b.Compra->xNEmp);
    EXPECT_EQ(a.Compra->xPed.Value(), b.Compra->xPed.Value());
    EXPECT_EQ(a.Compra->xCont, b.Compra->xCont);
    EXPECT_EQ(a.Exporta->UFEmbarq, b.Exporta->UFEmbarq);
    EXPECT_EQ(a.Exporta->xLocEmbarq, b.Exporta->xLocEmbarq);
    EXPECT_DOUBLE_EQ(a.TotalICMS->vFCPUFDest, b.TotalICMS->vFCPUFDest);
    EXPECT_DOUBLE_EQ(a.TotalICMS->vICMSUFDest, b.TotalICMS->vICMSUFDest);
    EXPECT_DOUBLE_EQ(a.TotalICMS->vICMSUFRemet, b.TotalICMS->vICMSUFRemet);
    ASSERT_EQ(a.ObsFisco.size(), b.ObsFisco.size());
    for (std::size_t k = 0; k < a.ObsFisco.size(); ++k) {
        EXPECT_EQ(a.ObsFisco[k]->xCampo, b.ObsFisco[k]->xCampo);
        EXPECT_EQ(a.ObsFisco[k]->xTexto, b.ObsFisco[k]->xTexto);
    }
    ASSERT_EQ(a.AutXML.size(), b.AutXML.size());
    for (std::size_t k = 0; k < a.AutXML.size(); ++k) {
        EXPECT_EQ(a.AutXML[k]->CNPJCPF(), b.AutXML[k]->CNPJCPF());
    }
    // The group order test fills RespTecnico in all three layouts and expects infRespTec only in
    // 4.00, so comparing it for an older layout would fail even when the note was written
    // correctly.
    if (a.Versao == tv400) {
        EXPECT_EQ(a.RespTecnico->CNPJ, b.RespTecnico->CNPJ);
        EXPECT_EQ(a.RespTecnico->XContato, b.RespTecnico->XContato);
        EXPECT_EQ(a.RespTecnico->Email, b.RespTecnico->Email);
        EXPECT_EQ(a.RespTecnico->Fone, b.RespTecnico->Fone);
        // 3.10 writes payments only for consumer documents, as that layout's rules ask.
        ASSERT_EQ(a.Pag.size(), b.Pag.size());
        for (std::size_t k = 0; k < a.Pag.size(); ++k) {
            const TTPag& p = *a.Pag[k];
            const TTPag& q = *b.Pag[k];
            EXPECT_EQ(p.tPag, q.tPag);
            EXPECT_DOUBLE_EQ(p.vPag, q.vPag);
            // Each payment must own a card object, even when it was not made by card. Without one
            // this dereference would crash instead of reporting a difference.
            EXPECT_EQ(p.card->CNPJ, q.card->CNPJ);
            EXPECT_EQ(p.card->tBand, q.card->tBand);
            EXPECT_EQ(p.card->cAut, q.card->cAut);
            EXPECT_EQ(p.card->tpIntegra, q.card->tpIntegra);
        }
    }
}

}  // namespace

// Goes around twice. The first round compares the models before and after writing, which catches
// values lost or changed. The second compares the texts, which also catches elements that the
// field comparison does not look at but that come out differently once the note has been read
// back.
TEST(NFeEscrita, EverySampleReadAndWrittenInItsLayoutReadsBackTheSame) {
    // Names are used exactly as spelled, including the upper-case extension of some, which matters
    // on file systems that tell case apart. A "fixture:" prefix marks the documents that come from
    // LeFixture instead of LeAmostra.
    const QStringList amostras = {
        "nfe400-meridiano-regime-normal-10-itens.xml", "nfe400-vale-simples-nacional.xml",
        "nfe400-atlantico-importacao-di.xml",          "nfe400-planalto-veiculo-novo.xml",
        "nfe400-horizonte-duplicatas-volumes.xml",     "nfe310-cordilheira-regime-normal-4-itens.xml",
        "nfe310-ribeirao-simples-nacional.XML",        "nfe200-cordilheira-autopecas-nfeproc.xml",
        "nfe200-serrana-simples-nacional-nfe.XML",     "fixture:nfe400-exportacao-comprador-estrangeiro.xml",
        "fixture:nfe310-importacao-fornecedor-estrangeiro.xml"};
    for (const QString& nome : amostras) {
        SCOPED_TRACE(nome.toStdString());
        const QString fixture = QStringLiteral("fixture:");
        // For a marked name the eight characters of "fixture:" are cut off before loading, so
        // "fixture:a.xml" asks LeFixture for "a.xml".
        const auto original =
            Le(nome.startsWith(fixture) ? LeFixture(nome.mid(fixture.size())) : LeAmostra(nome));
        // The xCompra of the purchase group is what the writer takes the purchase from.
        const TResultado escrito = Escreve(*original);
        // There is nothing to read back after a refusal. Since this is the body of the test
        // itself, the samples after a refused one are not run either.
        ASSERT_TRUE(escrito.ok) << escrito.erro.toStdString();
        const auto relido = Le(escrito.xml);
        EXPECT_EQ(relido->Versao, original->Versao);
        // Whether taxes are compared is decided by the text just written, not by the sample: one
        // imposto element anywhere in it turns the comparison on for all items.
        ComparaNotas(*original, *relido, escrito.xml.contains(QLatin1String("<imposto>")));
        // Written again from what was read back, the text is the same.
        EXPECT_EQ(Escreve(*relido).xml, escrito.xml);
    }
}

// ---- the text of the groups ----

TEST(NFeEscrita, IdentificationOfLayout400AsWritten) {
    auto nota = NotaSimples(tv400);
    // The key agrees with the fields of NotaSimples: 35 for the state, 2404 for year and month,
    // the issuer's CNPJ, 55, series 001, number 000001500, emission type 1, code 00001234 and the
    // check digit 7 that is also set as cDV. Change one of those fields and the key has to follow.
    nota->SetChaveDeAcesso(QStringLiteral("35240407318446000108550010000015001000012347"));
    nota->Identificacao->cDV = 7;
    const TResultado r = Escreve(*nota);
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    // Compared as raw text and not as a tree, so the namespace, the attribute order, the zero
    // padding and the lack of an XML declaration and of white space between elements are all fixed
    // by it.
    EXPECT_TRUE(r.xml.startsWith(QStringLiteral(
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
        "Id=\"NFe35240407318446000108550010000015001000012347\"><ide><cUF>35</cUF><cNF>00001234</cNF>"
        "<natOp>VENDA</natOp><mod>55</mod><serie>1</serie><nNF>1500</nNF>"
        "<dhEmi>2024-04-05T10:20:30-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>"
        "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>7</cDV><tpAmb>1</tpAmb><finNFe>1</finNFe>"
        "<indFinal>0</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>QUELTA 1.0</verProc></ide>")))
        << r.xml.toStdString();
    // NotaSimples does not set modNF, so this looks at what the model itself holds once the note
    // is written.
    EXPECT_EQ(nota->Identificacao->modNF, QStringLiteral("55"));
}

// Each optional group is switched on by the least data that brings it out: a title for cobr, a
// note for infAdic, the shipping place for exporta, a commitment number for compra. The data is
// the same in all three layouts, so the differences between the expected lists come from the
// layouts. No payment is added, and yet 4.00 is expected to have its pag group.
TEST(NFeEscrita, GroupsOfInfNFeStandInTheSchemaOrderOfEachLayout) {
    struct Caso {
        TVersao versao;
        QStringList grupos;
    };
    const Caso casos[] = {
        {tv400,
         {"ide", "emit", "dest", "det", "total", "transp", "cobr", "pag", "infAdic", "exporta", "compra",
          "infRespTec"}},
        {tv310, {"ide", "emit", "dest", "det", "total", "transp", "cobr", "infAdic", "exporta", "compra"}},
        {tv200, {"ide", "emit", "dest", "det", "total", "transp", "cobr", "infAdic", "exporta", "compra"}},
    };
    for (const Caso& c : casos) {
        // Built anew for each layout, so titles and notes do not pile up from one turn to the
        // next.
        auto nota = NotaSimples(c.versao);
        AdicionaTitulo(*nota, 100);
        AdicionaObs(*nota, QStringLiteral("PDESC"), QStringLiteral("S"));
        nota->Exporta->UFEmbarq = QStringLiteral("SP");
        nota->Exporta->xLocEmbarq = QStringLiteral("SANTOS");
        nota->Compra->xNEmp = QStringLiteral("EMP1");
        nota->RespTecnico->CNPJ = QStringLiteral("07318446000108");
        const TResultado r = Escreve(*nota);
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        EXPECT_EQ(TSaida(r.xml).Filhos(""), c.grupos) << r.xml.toStdString();
    }
}

// Fills enough optional fields to fix their places among the required ones. Fields left at zero or
// empty, such as vSeg and vDesc, must not show up in the list, while cEAN and cEANTrib are
// expected even when empty.
TEST(NFeEscrita, ProductGroupOfLayout400) {
    auto nota = NotaSimples(tv400);
    TProduto& p = *nota->Produtos.front();
    p.CEST = QStringLiteral("0100100");
    p.EXTIPI = QStringLiteral("1");
    // Not zero, but rounds to 0.00. The element must still be written, so its presence depends on
    // the value in the model and not on the rounded text.
    p.vFrete = 0.004;
    p.DI->nDI = QStringLiteral("DI1");
    p.DI->xLocDesemb = QStringLiteral("SANTOS");
    p.DI->UFDesemb = QStringLiteral("SP");
    // With way 1 the vAFRMM element is expected even though no amount is set, and comes out as
    // 0.00. The intermediary case below uses way 4 and expects no such element.
    p.DI->tpViaTransp = QStringLiteral("1");
    p.xPed = QStringLiteral("PED1");
    const TResultado r = Escreve(*nota);
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    const TSaida s(r.xml);
    // indEscala is expected right behind CEST although the test sets only CEST.
    EXPECT_EQ(s.Filhos("det/prod"),
              QStringList({"cProd", "cEAN",    "xProd",  "NCM",    "CEST",  "indEscala", "EXTIPI",
                           "CFOP",  "uCom",    "qCom",   "vUnCom", "vProd", "cEANTrib",  "uTrib",
                           "qTrib", "vUnTrib", "vFrete", "indTot", "DI",    "xPed"}));
    // Looked up in the text because the parsed tree cannot tell <cEAN></cEAN> from the short form
    // <cEAN/>.
    EXPECT_TRUE(r.xml.contains(QLatin1String("<cEAN></cEAN>")));
    // The single digit of the model is padded to two.
    EXPECT_EQ(s.Texto("det/prod/EXTIPI"), QStringLiteral("01"));
    EXPECT_EQ(s.Texto("det/prod/vFrete"), QStringLiteral("0.00"));
    // Unit prices carry ten decimals, while amounts such as vFrete carry two.
    EXPECT_EQ(s.Texto("det/prod/vUnCom"), QStringLiteral("50.0000000000"));
    EXPECT_EQ(s.Texto("det/prod/DI/vAFRMM"), QStringLiteral("0.00"));
}

// The table's unit replaces the item's own only when both conditions hold: an export CFOP, here
// 7101 or 5501, and an NCM with a unit in the table. 5102 and an empty CFOP fail the first.
// 11111111 is not in the table and 22222222 has an empty unit there, so both keep UN.
TEST(NFeEscrita, TaxableUnitOfExportItemsComesFromTheTable) {
    struct Caso {
        const char* cfop;
        const char* ncm;
        const char* esperado;
    };
    const Caso casos[] = {{"7101", "87089990", "KG"}, {"5102", "87089990", "UN"}, {"5501", "11111111", "UN"},
                          {"5501", "87089990", "KG"}, {"", "87089990", "UN"},     {"7101", "22222222", "UN"}};
    // One serializer serves all the cases. Its table is replaced as a whole below, so the result
    // does not depend on what was loaded when it was built.
    TNFeSerializer serializer;
    // The table as the constructor would load it from the program's folder.
    const_cast<QHash<QString, QString>&>(serializer.NT2016001()) = {{"87089990", "KG"}, {"22222222", ""}};
    for (const Caso& c : casos) {
        EXPECT_EQ(serializer.RetornaUTribExportacao(c.cfop, c.ncm, QStringLiteral("UN")),
                  QLatin1String(c.esperado))
            << c.cfop << " " << c.ncm;
    }
}

// ---- what the writer writes soundly ----

// Each case changes the small invoice and looks at the output it gives.
struct TCasoCorrecao {
    // Shown by SCOPED_TRACE when a check fails. The checks of a row do not say which case they
    // belong to, so keep the names distinct.
    const char* nome;
    TVersao versao;
    // May be null when the small invoice is used as it is. The loop tests it before the call.
    std::function<void(TNotaFiscalEletronica&)> prepara;
    // Must be set, because the loop calls it without a test and an empty std::function throws. It
    // gets the note as it stands after writing, for checks on the model. After a refusal the
    // TSaida holds only an empty NFe element, so such rows should look at the TResultado.
    std::function<void(const TResultado&, const TSaida&, TNotaFiscalEletronica&)> verifica;
};

TEST(NFeEscrita, CorrectedBehaviour) {
    // Adds three instalments of 33.33, which is 99.99 in all, next to a single payment of 100. The
    // missing cent is what the row using it is about.
    const auto duasParcelasDe = [](TNotaFiscalEletronica& n) {
        AdicionaPagamento(n, 15, 100);
        AdicionaTitulo(n, 33.33);
        AdicionaTitulo(n, 33.33);
        AdicionaTitulo(n, 33.33);
    };
    const TCasoCorrecao casos[] = {
        {"zone written with its sign", tv400, [](TNotaFiscalEletronica& n) { n.TimeZone = 0; },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             // Zero is written as an explicit "+00:00" and not as "Z" or without an offset.
             EXPECT_EQ(s.Texto("ide/dhEmi"), QStringLiteral("2024-04-05T10:20:30+00:00"));
         }},
        {"positive zone", tv310, [](TNotaFiscalEletronica& n) { n.TimeZone = 2; },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             // Only the offset changes. The clock time stays 10:20:30, so the writer does not
             // convert between zones.
             EXPECT_EQ(s.Texto("ide/dhEmi"), QStringLiteral("2024-04-05T10:20:30+02:00"));
         }},
        {"unsupported layout", tv110, nullptr,
         [](const TResultado& r, const TSaida&, TNotaFiscalEletronica&) {
             // The pattern of a refusal: false, no text at all and a message that begins with
             // "\n\r".
             EXPECT_FALSE(r.ok);
             EXPECT_TRUE(r.xml.isEmpty());
             EXPECT_EQ(r.erro,
                       QStringLiteral("\n\rVersão de layout da NF-e não suportada pelo gerador de XML"));
         }},
        {"EXTIPI that is no code", tv400, [](TNotaFiscalEletronica& n) { n.Produtos[0]->EXTIPI = "AB"; },
         [](const TResultado& r, const TSaida&, TNotaFiscalEletronica&) {
             EXPECT_FALSE(r.ok);
             EXPECT_TRUE(r.xml.isEmpty());
             // The message counts items from 1 and quotes the value as it stands in the model.
             EXPECT_EQ(r.erro,
                       QStringLiteral("\n\rItem 1: EXTIPI \"AB\" não é um código de exceção da TIPI"));
         }},
        {"EXTIPI of 3.10 as a code", tv310, [](TNotaFiscalEletronica& n) { n.Produtos[0]->EXTIPI = "1"; },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Texto("det/prod/EXTIPI"), QStringLiteral("01"));
         }},
        {"failure in the notes gives no text", tv400,
         [](TNotaFiscalEletronica& n) {
             // One note more than fits. The next row writes ten without trouble, so eleven is the
             // smallest number that is refused, and the refusal must not leave a partly written
             // text behind.
             for (int i = 0; i < 11; ++i) {
                 AdicionaObs(n, QStringLiteral("PAG"), QStringLiteral("CARTAO %1").arg(i));
             }
         },
         [](const TResultado& r, const TSaida&, TNotaFiscalEletronica&) {
             EXPECT_FALSE(r.ok);
             EXPECT_TRUE(r.xml.isEmpty());
             EXPECT_TRUE(r.erro.startsWith(QStringLiteral("\n\r11 observações do contribuinte")));
         }},
        {"payment notes after the ninth kept", tv400,
         [](TNotaFiscalEletronica& n) {
             for (int i = 0; i < 10; ++i) {
                 AdicionaObs(n, QStringLiteral("PAG"), QStringLiteral("CARTAO %1").arg(i));
             }
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Quantos("infAdic", "obsCont"), 10);
             // All ten notes went in under the bare name PAG, so the tenth can be found as PAG10
             // only if the writer numbers them, and does so past one digit.
             EXPECT_TRUE(s.No("infAdic").find_child_by_attribute("obsCont", "xCampo", "PAG10"));
         }},
        {"payment notes as the reader gives them", tv400,
         [](TNotaFiscalEletronica& n) {
             // Here the name already carries its number, the form in which a written note comes
             // back. The text must still be found in a note of its own, while VTRANSP moves into
             // the packed OBSQOR entry.
             AdicionaObs(n, QStringLiteral("PAG1"), QStringLiteral("PIX"));
             AdicionaObs(n, QStringLiteral("VTRANSP"), QStringLiteral("12"));
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Texto("infAdic/obsCont/xTexto"), QStringLiteral("PIX"));
             EXPECT_TRUE(s.No("infAdic").find_child_by_attribute("obsCont", "xCampo", "OBSQOR"));
         }},
        {"issuer always in the test environment", tv400,
         [](TNotaFiscalEletronica& n) { n.Emitente->CNPJ = QStringLiteral("99999999000191"); },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             // The model does not ask for the test environment. The issuer's first eight digits
             // match the serializer's default root, and that alone turns tpAmb into 2.
             EXPECT_EQ(s.Texto("ide/tpAmb"), QStringLiteral("2"));
         }},
        {"test recipient IE left in the model", tv400,
         [](TNotaFiscalEletronica& n) {
             // In the test environment the recipient's document is replaced by a fixed CNPJ, even
             // for a person with a CPF, and the IE is dropped. Both happen in the output only: the
             // model must keep its IE.
             n.Identificacao->tpAmb = taHomologacao;
             n.Destinatario->TipoPessoa = tpPessoaFisica;
             n.Destinatario->SetCNPJCPF(QStringLiteral("12345678909"));
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica& n) {
             EXPECT_EQ(s.Texto("dest/CNPJ"), QStringLiteral("99999999000191"));
             EXPECT_FALSE(s.Tem("dest/IE"));
             EXPECT_EQ(n.Destinatario->IE.Value(), QStringLiteral("244518730119"));
         }},
        {"change and payments left in the model", tv400,
         [](TNotaFiscalEletronica& n) {
             // 60 + 40.40 = 100.40, which is 0.40 above the invoice's 100. The last payment is
             // expected to be written as 40.00, with no vTroco, and the model must keep 40.40 and
             // a zero vTroco.
             AdicionaPagamento(n, 1, 60);
             AdicionaPagamento(n, 1, 40.40);
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica& n) {
             // The last child of pag is the second payment only while no vTroco follows it, so
             // this check also depends on the change not being written.
             EXPECT_EQ(s.No("pag").last_child().child("vPag").text().get(), std::string("40.00"));
             EXPECT_DOUBLE_EQ(n.Pag[1]->vPag, 40.40);
             EXPECT_DOUBLE_EQ(n.vTroco, 0);
             EXPECT_FALSE(s.Tem("pag/vTroco"));
         }},
        {"invoice value is the sum of the instalments", tv400, duasParcelasDe,
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica& n) {
             // 33.33 + 33.33 + 33.34 = 100.00. The cent goes to the last instalment as written, so
             // the instalments add up to vOrig and vLiq and no discount is needed to close the
             // gap.
             EXPECT_EQ(s.Texto("cobr/fat/vOrig"), QStringLiteral("100.00"));
             EXPECT_EQ(s.Texto("cobr/fat/vLiq"), QStringLiteral("100.00"));
             EXPECT_EQ(s.Texto("cobr/fat/vDesc"), QStringLiteral("0.00"));
             EXPECT_EQ(s.No("cobr").last_child().child("vDup").text().get(), std::string("33.34"));
             // The adjustment must not reach the model: otherwise a second write would start from
             // different values.
             EXPECT_DOUBLE_EQ(n.Titulos[2]->vDup, 33.33);
         }},
        {"billing summary of a received file written as it came", tv400,
         [](TNotaFiscalEletronica& n) {
             AdicionaPagamento(n, 15, 95);
             AdicionaTitulo(n, 95);
             // The figures agree among themselves, 100 − 5 = 95, and the single title and the
             // payment are 95 as well. With the summary filled, its own number and discount must
             // be written instead of values worked out from the titles.
             n.Fatura->nFat = QStringLiteral("F-77");
             n.Fatura->vOrig = 100;
             n.Fatura->vDesc = 5;
             n.Fatura->vLiq = 95;
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Filhos("cobr/fat"), QStringList({"nFat", "vOrig", "vDesc", "vLiq"}));
             EXPECT_EQ(s.Texto("cobr/fat/nFat"), QStringLiteral("F-77"));
             EXPECT_EQ(s.Texto("cobr/fat/vDesc"), QStringLiteral("5.00"));
             EXPECT_EQ(s.Texto("cobr/fat/vLiq"), QStringLiteral("95.00"));
         }},
        {"payments of a 3.10 invoice of goods kept after its instalments", tv310,
         [](TNotaFiscalEletronica& n) {
             AdicionaPagamento(n, 15, 100);
             AdicionaTitulo(n, 100);
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_TRUE(s.Tem("cobr/dup"));
             EXPECT_EQ(s.Texto("pag/tPag"), QStringLiteral("15"));
             EXPECT_EQ(s.Texto("pag/vPag"), QStringLiteral("100.00"));
         }},
        {"every volume with its seals", tv400,
         [](TNotaFiscalEletronica& n) {
             // The first volume lives in the fields of Frete itself and further ones in
             // OutrosVolumes, so both sources are needed to get two vol elements.
             n.Frete->qVol = 2;
             n.Frete->lacres = QStringList{QStringLiteral("L1"), QStringLiteral("L2")};
             // The values are given by position, so the order of the members of this type matters.
             // The 21 has to come out as pesoB, written with three decimals.
             n.Frete->OutrosVolumes.push_back({1, QStringLiteral("PALETE"), {}, {}, 0, 21, {}});
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Quantos("transp", "vol"), 2);
             // Counts under the first vol only, which shows that both seals stay with the volume
             // they were given to.
             EXPECT_EQ(s.Quantos("transp/vol", "lacres"), 2);
             EXPECT_EQ(s.No("transp").last_child().child("esp").text().get(), std::string("PALETE"));
             EXPECT_EQ(s.No("transp").last_child().child("pesoB").text().get(), std::string("21.000"));
         }},
        {"titles kept without a billing payment", tv400,
         [](TNotaFiscalEletronica& n) {
             AdicionaPagamento(n, 1, 100);
             AdicionaTitulo(n, 100);
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             // Titles are numbered by the writer: T1 of the model becomes 001. They must be
             // written although the only payment has code 1 and not the 15 used in the rows about
             // instalments.
             EXPECT_EQ(s.Texto("cobr/dup/nDup"), QStringLiteral("001"));
             EXPECT_EQ(s.Texto("cobr/fat/vLiq"), QStringLiteral("100.00"));
         }},
        {"empty emission type of 3.10", tv310,
         [](TNotaFiscalEletronica& n) {
             n.Identificacao->tpEmis = feContingenciaNFCE;
             // A time far in the past, so the check can tell whether the model's value or the time
             // of the run was written. In 3.10 it must be the time of the run.
             n.Identificacao->dhCont = EncodeDateTime(2024, 4, 5, 9, 0, 0, 0);
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Texto("ide/tpEmis"), QStringLiteral("9"));
             EXPECT_HORA_DA_EXECUCAO(s.Texto("ide/dhCont"));
         }},
        {"FS-DA contingency has its code", tv200,
         [](TNotaFiscalEletronica& n) {
             n.Identificacao->tpEmis = feContingenciaFSDA;
             n.Identificacao->dhCont = EncodeDateTime(2024, 4, 5, 9, 0, 0, 0);
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Texto("ide/tpEmis"), QStringLiteral("5"));
             // Unlike the later layouts, 2.00 writes the contingency time from the model, and
             // without a zone offset.
             EXPECT_EQ(s.Texto("ide/dhCont"), QStringLiteral("2024-04-05T09:00:00"));
             EXPECT_EQ(s.Texto("ide/xJust"),
                       QStringLiteral("Contingencia em funcao de problemas tecnico de internet"));
         }},
        {"offline NFC-e contingency refused by 2.00", tv200,
         [](TNotaFiscalEletronica& n) { n.Identificacao->tpEmis = feContingenciaNFCE; },
         [](const TResultado& r, const TSaida&, TNotaFiscalEletronica&) {
             // The same emission type that 3.10 writes as 9 has no place in 2.00, so the whole
             // note is refused rather than written with another code.
             EXPECT_FALSE(r.ok);
             EXPECT_TRUE(r.xml.isEmpty());
         }},
        {"contingency of 4.00 at the time of the run with the standing reason", tv400,
         [](TNotaFiscalEletronica& n) {
             n.Identificacao->tpEmis = feContingenciaOFF;
             n.Identificacao->dhCont = EncodeDateTime(2024, 4, 5, 9, 0, 0, 0);
             // Must not appear in the output. The expected xJust is the standing sentence, the
             // same one that 2.00 writes when the note has no reason at all.
             n.Identificacao->xJust = QStringLiteral("Sistema da SEFAZ fora do ar desde cedo");
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_HORA_DA_EXECUCAO(s.Texto("ide/dhCont"));
             EXPECT_EQ(s.Texto("ide/xJust"),
                       QStringLiteral("Contingencia em funcao de problemas tecnico de internet"));
         }},
        {"return of 2.00 has its purpose", tv200,
         [](TNotaFiscalEletronica& n) { n.Identificacao->finNFe = fnDevolucaoRetorno; },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             // In 2.00 a return goes out with finNFe 1.
             EXPECT_EQ(s.Texto("ide/finNFe"), QStringLiteral("1"));
         }},
        {"no empty technical contact", tv400, nullptr,
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_FALSE(s.Tem("infRespTec"));
         }},
        {"total IPI is the items'", tv400, [](TNotaFiscalEletronica& n) { n.TotalICMS->vIPI = 10; },
         [](const TResultado& r, const TSaida& s, TNotaFiscalEletronica&) {
             // Adds up the vIPI values found in the written text, so the expected total follows
             // the items and not a fixed number. With no match the sum is 0 and the total has to
             // be 0.00, whatever the 10 in the model says.
             double soma = 0;
             for (const auto& m :
                  QRegularExpression(QStringLiteral("<IPITrib>.*?<vIPI>([^<]*)</vIPI>")).globalMatch(r.xml)) {
                 soma += m.captured(1).toDouble();
             }
             EXPECT_EQ(s.Texto("total/ICMSTot/vIPI"), QString::number(soma, 'f', 2));
         }},
        {"FCP totals from the model", tv400,
         [](TNotaFiscalEletronica& n) {
             // A final consumer in another state. Besides the two totals, the recipient is
             // expected with indIEDest 9 even though the model has an IE for it.
             n.Identificacao->idDest = 2;
             n.Identificacao->indFinal = QStringLiteral("1");
             n.TotalICMS->vFCP = 3.50;
             n.TotalICMS->vFCPUFDest = 1.20;
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Texto("dest/indIEDest"), QStringLiteral("9"));
             EXPECT_EQ(s.Texto("total/ICMSTot/vFCP"), QStringLiteral("3.50"));
             EXPECT_EQ(s.Texto("total/ICMSTot/vFCPUFDest"), QStringLiteral("1.20"));
         }},
        {"service competence date from the model", tv400,
         [](TNotaFiscalEletronica& n) {
             n.TotalISSQN->vServ = 10;
             // A date in the month before the issue date of 5 April, so the check would notice if
             // the issue date were written in its place. A nonzero vServ comes with it, as the
             // check needs an ISSQNtot group to look in.
             n.TotalISSQN->dCompet = EncodeDate(2024, 3, 31);
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Texto("total/ISSQNtot/dCompet"), QStringLiteral("2024-03-31"));
         }},
        {"third-party freight of 3.10", tv310,
         [](TNotaFiscalEletronica& n) { n.Frete->modFrete = pcTerceito; },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Texto("transp/modFrete"), QStringLiteral("2"));
         }},
        {"carrier's CPF", tv400,
         [](TNotaFiscalEletronica& n) {
             n.Frete->TipoPessoa = tpPessoaFisica;
             n.Frete->SetCNPFCPF(QStringLiteral("12345678909"));
             // Set back after the eleven-digit number is stored, so type and number disagree. The
             // written element must follow the number: CPF, and no CNPJ.
             n.Frete->TipoPessoa = tpPessoaJuridica;
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Texto("transp/transporta/CPF"), QStringLiteral("12345678909"));
             EXPECT_FALSE(s.Tem("transp/transporta/CNPJ"));
         }},
        {"3.10 delivery place with its own address", tv310,
         [](TNotaFiscalEletronica& n) {
             TLocal& l = *n.LocalEntrega;
             // Gives the place an address different from the recipient's, so a copy of enderDest
             // would be noticed. CEP is left out and must not appear in the list, and the
             // untouched retirada must bring no group at all.
             l.CpfCnpj = QStringLiteral("41552908000276");
             l.Logradouro = QStringLiteral("RUA DA ENTREGA");
             l.Numero = QStringLiteral("5");
             l.Bairro = QStringLiteral("DISTRITO");
             l.CodMunicipio = QStringLiteral("3509502");
             l.NomeMunicipio = QStringLiteral("CAMPINAS");
             l.UF = QStringLiteral("SP");
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Filhos("entrega"),
                       QStringList({"CNPJ", "xLgr", "nro", "xBairro", "cMun", "xMun", "UF"}));
             EXPECT_EQ(s.Texto("entrega/xLgr"), QStringLiteral("RUA DA ENTREGA"));
             EXPECT_FALSE(s.Tem("retirada"));
         }},
        {"import intermediary from the model", tv400,
         [](TNotaFiscalEletronica& n) {
             TDI& di = *n.Produtos[0]->DI;
             di.nDI = QStringLiteral("DI1");
             di.xLocDesemb = QStringLiteral("SANTOS");
             di.UFDesemb = QStringLiteral("SP");
             // With this way no vAFRMM is expected. A later row has the same intermediary with way
             // 1 and an amount, and expects the element.
             di.tpViaTransp = QStringLiteral("4");
             di.tpIntermedio = QStringLiteral("2");
             di.CNPJ = QStringLiteral("34619028000123");
             di.UFTerceiro = QStringLiteral("RJ");
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Texto("det/prod/DI/tpIntermedio"), QStringLiteral("2"));
             EXPECT_EQ(s.Texto("det/prod/DI/CNPJ"), QStringLiteral("34619028000123"));
             EXPECT_EQ(s.Texto("det/prod/DI/UFTerceiro"), QStringLiteral("RJ"));
             EXPECT_FALSE(s.Tem("det/prod/DI/vAFRMM"));
         }},
        {"second intermediary refused", tv400,
         [](TNotaFiscalEletronica& n) {
             n.Identificacao->indIntermed = 1;
             n.InfIntermed.push_back(std::make_unique<TInfIntermed>(TInfIntermed{"07318446000108", "LOJA1"}));
             n.InfIntermed.push_back(std::make_unique<TInfIntermed>(TInfIntermed{"34619028000123", "LOJA2"}));
         },
         [](const TResultado& r, const TSaida&, TNotaFiscalEletronica&) {
             EXPECT_FALSE(r.ok);
             // The message states how many were found. The note is refused rather than written
             // with one of them dropped.
             EXPECT_TRUE(r.erro.contains(QLatin1String("2 intermediadores")));
         }},
        {"export data without notes", tv400,
         [](TNotaFiscalEletronica& n) {
             n.Exporta->UFEmbarq = QStringLiteral("SP");
             n.Exporta->xLocEmbarq = QStringLiteral("SANTOS");
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             // No note was added, so exporta must come out on its own without dragging an empty
             // infAdic along.
             EXPECT_FALSE(s.Tem("infAdic"));
             EXPECT_EQ(s.Texto("exporta/xLocExporta"), QStringLiteral("SANTOS"));
         }},
        {"each referenced document in an NFref of its own", tv400,
         [](TNotaFiscalEletronica& n) {
             // One entry carries two documents, an NF-e key and a receipt, and a second entry is
             // empty. Two NFref elements are expected: the first entry is split in two and the
             // empty one leaves nothing.
             auto ref = std::make_unique<TNFref>();
             ref->refNFe = QStringLiteral("35240407318446000108550010000015001000012347");
             ref->RefECF->modelo = QStringLiteral("2D");
             ref->RefECF->nECF = QStringLiteral("001");
             ref->RefECF->nCOO = QStringLiteral("000123");
             n.Identificacao->NFref.push_back(std::move(ref));
             n.Identificacao->NFref.push_back(std::make_unique<TNFref>());
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Quantos("ide", "NFref"), 2);
             EXPECT_EQ(s.Filhos("ide/NFref"), QStringList({"refNFe"}));
             // The references come after the other elements of ide.
             EXPECT_EQ(s.Filhos("ide").last(), QStringLiteral("NFref"));
         }},
        {"a foreigner's identifier written as read", tv400,
         [](TNotaFiscalEletronica& n) {
             // The document number is cleared first, since the row expects the foreign identifier
             // to stand in its place with no CNPJ beside it.
             n.Destinatario->SetCNPJCPF(QString());
             n.Destinatario->idEstrangeiro = QStringLiteral("EXTERIOR");
             n.Destinatario->enderDest->UF = QStringLiteral("EX");
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Texto("dest/idEstrangeiro"), QStringLiteral("EXTERIOR"));
             EXPECT_FALSE(s.Tem("dest/CNPJ"));
         }},
        {"no final-consumer indicator is refused by name", tv400,
         [](TNotaFiscalEletronica& n) { n.Identificacao->indFinal.clear(); },
         [](const TResultado& r, const TSaida&, TNotaFiscalEletronica&) {
             EXPECT_TRUE(r.xml.isEmpty());
             // The message names the element by its path, so the user can tell which field is
             // missing.
             EXPECT_EQ(r.erro,
                       QStringLiteral("\n\ride/indFinal é obrigatório no layout da NF-e e a nota não o tem"));
         }},
        {"no presence indicator is refused by name in 3.10", tv310,
         [](TNotaFiscalEletronica& n) { n.Identificacao->indPres = QStringLiteral(" "); },
         [](const TResultado& r, const TSaida&, TNotaFiscalEletronica&) {
             EXPECT_TRUE(r.xml.isEmpty());
             // The row sets indPres to a single blank, not to an empty string: white space alone
             // counts as missing.
             EXPECT_TRUE(r.erro.contains(QStringLiteral("ide/indPres é obrigatório"))) << r.erro.toStdString();
         }},
        {"2.00 needs neither indicator", tv200,
         [](TNotaFiscalEletronica& n) {
             n.Identificacao->indFinal.clear();
             n.Identificacao->indPres.clear();
         },
         [](const TResultado& r, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_TRUE(r.ok) << r.erro.toStdString();
             EXPECT_FALSE(s.Tem("ide/indFinal"));
         }},
        {"an import's transport way is refused by name when missing", tv400,
         [](TNotaFiscalEletronica& n) {
             // The same import data as in the intermediary row, minus tpViaTransp, so the missing
             // way is the only reason left for the refusal.
             TDI& di = *n.Produtos[0]->DI;
             di.nDI = QStringLiteral("DI1");
             di.xLocDesemb = QStringLiteral("SANTOS");
             di.UFDesemb = QStringLiteral("SP");
         },
         [](const TResultado& r, const TSaida&, TNotaFiscalEletronica&) {
             EXPECT_TRUE(r.xml.isEmpty());
             EXPECT_TRUE(r.erro.contains(QStringLiteral("DI/tpViaTransp é obrigatório"))) << r.erro.toStdString();
         }},
        {"a fuel without its product description is refused by name", tv400,
         [](TNotaFiscalEletronica& n) { n.Produtos[0]->cProdANP = QStringLiteral("320102001"); },
         [](const TResultado& r, const TSaida&, TNotaFiscalEletronica&) {
             // The ANP code alone is enough to call for the fuel group, which then cannot be
             // written without its description.
             EXPECT_TRUE(r.xml.isEmpty());
             EXPECT_TRUE(r.erro.contains(QStringLiteral("comb/descANP é obrigatório"))) << r.erro.toStdString();
         }},
        {"an import's transport, intermediary and buyer", tv400,
         [](TNotaFiscalEletronica& n) {
             TDI& di = *n.Produtos[0]->DI;
             di.nDI = QStringLiteral("DI1");
             di.xLocDesemb = QStringLiteral("SANTOS");
             di.UFDesemb = QStringLiteral("SP");
             di.tpViaTransp = QStringLiteral("1");
             di.vAFRMM = 12.5;
             di.tpIntermedio = QStringLiteral("2");
             di.CNPJ = QStringLiteral("34619028000123");
             di.UFTerceiro = QStringLiteral("RJ");
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Texto("det/prod/DI/vAFRMM"), QStringLiteral("12.50"));
             EXPECT_EQ(s.Texto("det/prod/DI/tpIntermedio"), QStringLiteral("2"));
             EXPECT_EQ(s.Texto("det/prod/DI/CNPJ"), QStringLiteral("34619028000123"));
             EXPECT_EQ(s.Texto("det/prod/DI/UFTerceiro"), QStringLiteral("RJ"));
         }},
        {"another party's note stands as its own entry, the options packed apart", tv400,
         [](TNotaFiscalEletronica& n) {
             // "Pedido" is not one of the program's own option names, so it keeps its name and
             // text in an entry of its own. PDESC is one, and goes into OBSQOR as "PDESC=S".
             AdicionaObs(n, QStringLiteral("Pedido"), QStringLiteral("PO-1"));
             AdicionaObs(n, QStringLiteral("PDESC"), QStringLiteral("S"));
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.No("infAdic").find_child_by_attribute("obsCont", "xCampo", "Pedido").child_value("xTexto"),
                       std::string("PO-1"));
             EXPECT_EQ(s.No("infAdic").find_child_by_attribute("obsCont", "xCampo", "OBSQOR").child_value("xTexto"),
                       std::string("PDESC=S"));
         }},
        {"purchase data from its one place", tv310,
         [](TNotaFiscalEletronica& n) {
             n.Compra->xNEmp = QStringLiteral("NE-1");
             n.Compra->xPed = QStringLiteral("PED-2");
             n.Compra->xCont = QStringLiteral("CT-3");
         },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             EXPECT_EQ(s.Filhos("compra"), QStringList({"xNEmp", "xPed", "xCont"}));
             EXPECT_EQ(s.Texto("compra/xCont"), QStringLiteral("CT-3"));
         }},
        {"2.00 exit time in its own element", tv200,
         [](TNotaFiscalEletronica& n) { n.Identificacao->dhSaiEnt = EncodeDateTime(2024, 4, 6, 7, 30, 0, 0); },
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             // The single date and time of the model is split in two here: the day in dSaiEnt and
             // the time in hSaiEnt, with no zone.
             EXPECT_EQ(s.Texto("ide/dSaiEnt"), QStringLiteral("2024-04-06"));
             EXPECT_EQ(s.Texto("ide/hSaiEnt"), QStringLiteral("07:30:00"));
         }},
        {"no empty trade name, phone or country", tv400, nullptr,
         [](const TResultado&, const TSaida& s, TNotaFiscalEletronica&) {
             // NotaSimples leaves these three unset. The issuer has a country there, so the check
             // for a missing cPais has to look at the recipient.
             EXPECT_FALSE(s.Tem("emit/xFant"));
             EXPECT_FALSE(s.Tem("dest/enderDest/fone"));
             EXPECT_FALSE(s.Tem("dest/enderDest/cPais"));
         }},
    };
    for (const TCasoCorrecao& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each row gets its own invoice and, below, its own serializer, so rows can be added,
        // removed or reordered without affecting one another.
        auto nota = NotaSimples(c.versao);
        if (c.prepara) {
            c.prepara(*nota);
        }
        TNFeSerializer serializer;
        const TResultado r = Escreve(*nota, serializer);
        // Flag and message have to agree in every row: an error text on success or a silent
        // refusal both fail here.
        EXPECT_EQ(r.ok, r.erro.isEmpty());
        // A refused note has no text to parse, and TSaida would report that as a failure of its
        // own. The bare NFe element parses and contains nothing to find.
        c.verifica(r, TSaida(r.ok ? r.xml : QStringLiteral("<NFe/>")), *nota);
        if (r.ok) {
            // The same invoice written again gives the same text.
            EXPECT_EQ(Escreve(*nota, serializer).xml, r.xml);
        }
    }
}

// The good run comes first on the same serializer so that it could leave text behind. The refused
// run after it must not hand out the earlier invoice.
TEST(NFeEscrita, UnsupportedLayoutAfterAGoodRunGivesNoText) {
    TNFeSerializer serializer;
    auto nota = NotaSimples(tv400);
    ASSERT_TRUE(Escreve(*nota, serializer).ok);
    nota->Versao = tv300;
    const TResultado r = Escreve(*nota, serializer);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.xml.isEmpty());
}

TEST(NFeEscrita, FixedTestIssuerRootIsASetting) {
    auto nota = NotaSimples(tv400);
    TNFeSerializer serializer;
    EXPECT_EQ(serializer.RaizCNPJSempreHomologacao, QStringLiteral("99999999"));
    // The root of the issuer in NotaSimples, so the same unchanged note now falls under the rule.
    // Setting the default back afterwards and getting 1 again shows that the setting is read at
    // each write and not kept from an earlier one.
    serializer.RaizCNPJSempreHomologacao = QStringLiteral("07318446");
    EXPECT_EQ(TSaida(Escreve(*nota, serializer).xml).Texto("ide/tpAmb"), QStringLiteral("2"));
    serializer.RaizCNPJSempreHomologacao = QStringLiteral("99999999");
    EXPECT_EQ(TSaida(Escreve(*nota, serializer).xml).Texto("ide/tpAmb"), QStringLiteral("1"));
}

TEST(NFeEscrita, ProcessWideFormatSettingsAreNeitherUsedNorChanged) {
    // Has to exist before the separator is changed, because the settings belong to the whole
    // process and other tests run in it too.
    TFormatSettingsGuard guarda;
    // If the writer formatted with the shared settings, vProd would come out as 100,00.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    auto nota = NotaSimples(tv400);
    const TResultado r = Escreve(*nota);
    EXPECT_EQ(TSaida(r.xml).Texto("det/prod/vProd"), QStringLiteral("100.00"));
    // The other half of the rule: the writer must not switch the separator for its own use and
    // leave it changed.
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
}

// Halves go away from zero on the decimal digits, as the patterns of the layouts expect.
TEST(NFeEscrita, AmountsRoundHalvesAwayFromZero) {
    // 0.125 is exact in binary, so rounding halves to even would give 0.12. 2.675 is stored
    // slightly below its decimal value, so rounding the binary number would give 2.67. The
    // negative case shows that halves move away from zero and not upwards.
    const std::pair<double, const char*> casos[] = {
        {0.125, "0.13"}, {2.675, "2.68"}, {-0.125, "-0.13"}, {0.004, "0.00"}, {1234567.891, "1234567.89"}};
    for (const auto& [valor, esperado] : casos) {
        EXPECT_EQ(NFeEscrita::Valor(valor), QLatin1String(esperado)) << valor;
    }
}
