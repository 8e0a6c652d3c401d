// The item tax groups of the NF-e writer: each group's text per layout, the codes without a group,
// and every sample's taxes written again and read back.

#include <QRegularExpression>
#include <functional>

#include "NFeTestes.h"
#include "fiscal/nfe/uNFeEscritaImposto.h"
#include "platform/text/Exceptions.h"

namespace {

// The document elements the tax groups read back, as the writer's earlier groups leave them.
struct Contexto {
    // The defaults describe a plain sale inside SP: idDest 1 (same state), indFinal 0 (not a final
    // consumer), indIEDest 1 (ICMS taxpayer), tpNF 1 (outgoing) and finNFe 1 (normal). A case that
    // leaves its Contexto alone is checked under these, so changing one here shifts the expected
    // text of many cases.
    QString idDest = QStringLiteral("1");
    QString indFinal = QStringLiteral("0");
    QString indIEDest = QStringLiteral("1");
    QString tpNF = QStringLiteral("1");
    QString finNFe = QStringLiteral("1");
    QString UFEmit = QStringLiteral("SP");
    QString UFDest = QStringLiteral("SP");
};

// The conditions of a sale to a non-taxpayer final consumer in another state: idDest 2, indFinal
// 1, indIEDest 9 and differing UFs. The cases use it to show which FCP fields such a sale drops
// and which it keeps. The four values belong together; a partial change would describe a mixed
// situation.
Contexto Difal() {
    Contexto c;
    c.idDest = QStringLiteral("2");
    c.indFinal = QStringLiteral("1");
    c.indIEDest = QStringLiteral("9");
    c.UFDest = QStringLiteral("RJ");
    return c;
}

// The imposto element written for one item into a new document of the binding's layout.
template <class TProc>
QString EscreveEm(TProc proc, const Contexto& c, const TNotaFiscalEletronica& nota, const TProduto& produto) {
    // The ide, emit and dest values go in before GeraImposto runs, because the tax groups look
    // them up in the document. Filled afterwards, they would have no effect on the text returned.
    const auto infNFe = proc.Get_NFe().Get_infNFe();
    const auto ide = infNFe.Get_ide();
    ide.Set_tpNF(c.tpNF);
    // A layout whose ide has no Set_idDest compiles without this block, so idDest, finNFe and
    // indFinal of the Contexto are ignored there. The test on one setter decides for the three.
    if constexpr (requires { ide.Set_idDest(QString()); }) {
        ide.Set_idDest(c.idDest);
        ide.Set_finNFe(c.finNFe);
        ide.Set_indFinal(c.indFinal);
    }
    infNFe.Get_emit().Get_enderEmit().Set_UF(c.UFEmit);
    const auto dest = infNFe.Get_dest();
    dest.Get_enderDest().Set_UF(c.UFDest);
    // Checked apart from the ide fields, since this setter belongs to another element of the
    // binding.
    if constexpr (requires { dest.Set_indIEDest(QString()); }) {
        dest.Set_indIEDest(c.indIEDest);
    }
    // The item number is 1 in every call, which matches the "Item 1:" that opens the expected
    // error texts.
    auto det = infNFe.Get_det().Add();
    det.Set_nItem(QStringLiteral("1"));
    NFeEscritaImposto::GeraImposto(proc, det, nota, produto);
    // The binding puts the namespace on the extracted element. Stripping it lets the expected
    // texts start with a bare <imposto>; the comparison is otherwise exact, down to element order.
    return det.Get_imposto().XML().remove(QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
}

QString Escreve(TVersao versao, const TNotaFiscalEletronica& nota, const TProduto& produto,
                const Contexto& c = {}) {
    // The three bindings are unrelated types, so the layout is chosen at run time here and the
    // template is instantiated once for each. The default branch serves tv200, and any further
    // TVersao value would also be written as 2.00.
    switch (versao) {
        case tv400:
            return EscreveEm(procNFe_v400::NewnfeProc(), c, nota, produto);
        case tv310:
            return EscreveEm(procNFe_v310::NewnfeProc(), c, nota, produto);
        default:
            return EscreveEm(procNFe_v200::NewnfeProc(), c, nota, produto);
    }
}

// A case: the layout, what the invoice and item hold, and the expected imposto text, or the error
// text after "!".
struct Caso {
    // Used as the trace label, so a failure inside the shared loop names its case.
    const char* nome;
    TVersao versao;
    // Receives the objects after Confere has set their defaults, so whatever it assigns wins,
    // including the issuer's CRT. It may replace the Contexto as a whole, as the cases that assign
    // Difal() do.
    std::function<void(TNotaFiscalEletronica&, TProduto&, Contexto&)> prepara;
    // UTF-8 text, compared in full. Since XML starts with "<", a leading "!" cannot be confused
    // with an expected document.
    const char* esperado;
};

// The CRT picks the code table: "3" is the normal regime, where the ICMS code is a CST, and "1" is
// Simples Nacional, where the same field holds a CSOSN. Invoice, item and Contexto are built anew
// for each case, so no value leaks from one to the next.
void Confere(const std::vector<Caso>& casos, const QString& CRT, const QString& cstPadrao = QString()) {
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TNotaFiscalEletronica nota;
        nota.Emitente->CRT = CRT;
        TProduto produto;
        produto.CFOP = QStringLiteral("5102");
        produto.Imposto->ICMS->orig = QStringLiteral("0");
        // With no cstPadrao the item starts without an ICMS code, which the service cases rely on.
        // Tests about other taxes pass "41" to get the short, fixed ICMS41 group in front of what
        // they check.
        produto.Imposto->ICMS->CST = cstPadrao;
        Contexto c;
        caso.prepara(nota, produto, c);
        const QString esperado = QString::fromUtf8(caso.esperado);
        // The message is compared as well as the throw, so an error raised for another reason does
        // not pass. If nothing is thrown, the failure shows the XML that was written instead.
        if (esperado.startsWith(u'!')) {
            try {
                const QString xml = Escreve(caso.versao, nota, produto, c);
                ADD_FAILURE() << "no error, wrote " << xml.toStdString();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), esperado.mid(1));
            }
        } else {
            EXPECT_EQ(Escreve(caso.versao, nota, produto, c), esperado);
        }
    }
}

// The ICMS group of the items whose case is about other taxes.
#define ICMS41 "<ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS>"

// Returns a reference to the item's own object, so assignments made through it change the item
// that will be written.
TIcms& Icms(TProduto& p) {
    return *p.Imposto->ICMS;
}

}  // namespace

TEST(NFeEscritaImposto, NormalRegimeGroupsByCodeAndLayout) {
    const std::vector<Caso> casos = {
        {"00 without FCP value writes no FCP even with a rate", tv400,
         [](auto&, TProduto& p, auto&) {
             // FCP is decided by its value and not by its rate: pFCP is 2 but vFCP stays 0, so
             // neither element appears. modBC shows the enum being turned into its layout code,
             // miValorOperacao giving 3.
             Icms(p).CST = "00";
             Icms(p).modBC = miValorOperacao;
             Icms(p).vBC = 100;
             Icms(p).pICMS = 18;
             Icms(p).vICMS = 18;
             Icms(p).pFCP = 2;
         },
         "<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC>"
         "<pICMS>18.00</pICMS><vICMS>18.00</vICMS></ICMS00></ICMS></imposto>"},
        {"00 with FCP inside the state", tv400,
         [](auto&, TProduto& p, auto&) {
             // With vFCP at 2 both FCP elements follow vICMS. The base, rate and tax value were
             // never set and are still written as 0.00, since they are required in ICMS00.
             Icms(p).CST = "00";
             Icms(p).pFCP = 2;
             Icms(p).vFCP = 2;
         },
         "<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>0.00</vBC>"
         "<pICMS>0.00</pICMS><vICMS>0.00</vICMS><pFCP>2.00</pFCP><vFCP>2.00</vFCP></ICMS00></ICMS></"
         "imposto>"},
        {"00 with FCP to a final consumer of another state", tv400,
         [](auto&, TProduto& p, Contexto& c) {
             // The same vFCP as in the previous case, but under the Difal context it disappears
             // from ICMS00. Only the document's elements changed the outcome, not the item's
             // taxes, apart from the rate that is left unset.
             Icms(p).CST = "00";
             Icms(p).vFCP = 2;
             c = Difal();
         },
         "<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>0.00</vBC>"
         "<pICMS>0.00</pICMS><vICMS>0.00</vICMS></ICMS00></ICMS></imposto>"},
        {"10 as sharing group", tv400,
         [](TNotaFiscalEletronica& n, TProduto& p, auto&) {
             // The flag on the invoice moves CST 10 from ICMS10 to ICMSPart. pBCOp is computed
             // from the two bases: 1000 / 1500 × 100 = 66.67. UFST is the recipient's state in the
             // model, "MG", and not the "SP" that the Contexto puts in the document.
             n.GeraICMSPART = true;
             n.Destinatario->enderDest->UF = "MG";
             Icms(p).CST = "10";
             Icms(p).vBC = 1000;
             Icms(p).vBCST = 1500;
             Icms(p).modBCST = msMargemValorAgregado;
         },
         "<imposto><ICMS><ICMSPart><orig>0</orig><CST>10</CST><modBC>0</modBC><vBC>1000.00</vBC>"
         "<pICMS>0.00</pICMS><vICMS>0.00</vICMS><modBCST>4</modBCST><vBCST>1500.00</vBCST>"
         "<pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST><pBCOp>66.67</pBCOp><UFST>MG</UFST></ICMSPart>"
         "</ICMS></imposto>"},
        {"10 with the sharing flag in 3.10, operation value as code 0", tv310,
         [](TNotaFiscalEletronica& n, TProduto& p, auto&) {
             // In 3.10 the same flag leaves CST 10 in ICMS10. msValorOperacao becomes code 0 here,
             // although ICMS30 of this layout refuses it and 4.00 writes it as 6. A negative
             // vICMSST is passed through as -1.50 instead of being treated as absent.
             n.GeraICMSPART = true;
             Icms(p).CST = "10";
             Icms(p).modBCST = msValorOperacao;
             Icms(p).pMVAST = 40;
             Icms(p).vICMSST = -1.5;
         },
         "<imposto><ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>0</modBC><vBC>0.00</vBC>"
         "<pICMS>0.00</pICMS><vICMS>0.00</vICMS><modBCST>0</modBCST><pMVAST>40.00</pMVAST>"
         "<vBCST>0.00</vBCST><pICMSST>0.00</pICMSST><vICMSST>-1.50</vICMSST></ICMS10></ICMS></imposto>"},
        {"20 keeps a zero reduction; relief needs its reason", tv400,
         [](auto&, TProduto& p, auto&) {
             // pRedBC is required in ICMS20, so it appears even at zero. The relief of 50 is left
             // out because motDesICMS is empty: value and reason are written together or not at
             // all.
             Icms(p).CST = "20";
             Icms(p).vICMSDeson = 50;
         },
         "<imposto><ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>0</modBC><pRedBC>0.00</pRedBC>"
         "<vBC>0.00</vBC><pICMS>0.00</pICMS><vICMS>0.00</vICMS></ICMS20></ICMS></imposto>"},
        {"30 with FCP-ST and relief", tv400,
         [](auto&, TProduto& p, Contexto& c) {
             // The Difal context does not suppress FCP-ST the way it suppresses the operation's
             // own FCP. vFCPST alone brings in its base and rate, both at zero. With a reason
             // given, the relief of 12.50 follows, and indDeduzDeson closes the group.
             Icms(p).CST = "30";
             Icms(p).modBCST = msValorOperacao;
             Icms(p).vFCPST = 3;
             Icms(p).vICMSDeson = 12.5;
             Icms(p).motDesICMS = "9";
             Icms(p).indDeduzDeson = "1";
             c = Difal();
         },
         "<imposto><ICMS><ICMS30><orig>0</orig><CST>30</CST><modBCST>6</modBCST><vBCST>0.00</vBCST>"
         "<pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST><vBCFCPST>0.00</vBCFCPST><pFCPST>0.00</pFCPST>"
         "<vFCPST>3.00</vFCPST><vICMSDeson>12.50</vICMSDeson><motDesICMS>9</motDesICMS>"
         "<indDeduzDeson>1</indDeduzDeson></ICMS30></ICMS></imposto>"},
        {"30 with the operation value has no code in 3.10", tv310,
         [](auto&, TProduto& p, auto&) {
             // Here an enum value without a code in the layout stops the writing with an error, so
             // the invoice does not go out with some other mode of base. The context is the
             // default one; only the layout and this mode matter.
             Icms(p).CST = "30";
             Icms(p).modBCST = msValorOperacao;
         },
         "!Item 1: a modalidade da base de cálculo do ICMS ST \"valor da operação\" não existe no leiaute "
         "3.10."},
        {"40 in 2.00 carries the relief in vICMS", tv200,
         [](auto&, TProduto& p, auto&) {
             // The 2.00 group has no vICMSDeson, so the relieved 80 goes out as vICMS next to its
             // reason. Someone reading that element must not take it for tax charged.
             Icms(p).CST = "40";
             Icms(p).vICMSDeson = 80;
             Icms(p).motDesICMS = "7";
         },
         "<imposto><ICMS><ICMS40><orig>0</orig><CST>40</CST><vICMS>80.00</vICMS><motDesICMS>7</motDesICMS>"
         "</ICMS40></ICMS></imposto>"},
        {"51 with zeros in 4.00", tv400,
         [](auto&, TProduto& p, auto&) {
             // A deferral rate of FCP without a value brings in no FCP element. In 4.00 the group
             // still states pRedBC and vICMS at zero, whereas the 3.10 case after this one stops
             // at modBC.
             Icms(p).CST = "51";
             Icms(p).pFCPDif = 3;
         },
         "<imposto><ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>0</modBC><pRedBC>0.00</pRedBC>"
         "<vICMS>0.00</vICMS></ICMS51></ICMS></imposto>"},
        {"51 with zeros in 3.10", tv310, [](auto&, TProduto& p, auto&) { Icms(p).CST = "51"; },
         "<imposto><ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>0</modBC></ICMS51></ICMS></imposto>"},
        {"60 of a listed fuel: retained FCP-ST and destination ST from their own fields", tv400,
         [](TNotaFiscalEletronica& n, TProduto& p, auto&) {
             // Set on the model, while the document's indFinal stays "0" from the Contexto; the
             // effective block is written all the same.
             n.Identificacao->indFinal = "1";
             // The blanks around the code test that it is matched after trimming. A listed fuel
             // code turns CST 60 from ICMS60 into ICMSST.
             p.cProdANP = " 320101001 ";
             Icms(p).CST = "60";
             // A decoy, like the 999 set below in vBCUFDest: both resemble fields of this group
             // and neither may reach it. The retained FCP-ST must come from the three *STRet
             // fields and the destination values from vBCSTDest and vICMSSTDest.
             Icms(p).vFCP = 1;
             Icms(p).vBCFCPSTRet = 150;
             Icms(p).pFCPSTRet = 2;
             Icms(p).vFCPSTRet = 3;
             Icms(p).vBCSTDest = 200;
             Icms(p).vICMSSTDest = 24;
             p.Imposto->ICMSUFDest->vBCUFDest = 999;
             // This one value fills two elements, vICMSSubstituto and vICMSEfet, both expected as
             // 12.50, because vICMSSubstituto itself was not set.
             Icms(p).vICMSEfet = 12.5;
         },
         "<imposto><ICMS><ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.00</pST>"
         "<vICMSSubstituto>12.50</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet>"
         "<vBCFCPSTRet>150.00</vBCFCPSTRet><pFCPSTRet>2.00</pFCPSTRet><vFCPSTRet>3.00</vFCPSTRet>"
         "<vBCSTDest>200.00</vBCSTDest><vICMSSTDest>24.00</vICMSSTDest><pRedBCEfet>0.00</pRedBCEfet>"
         "<vBCEfet>0.00</vBCEfet><pICMSEfet>0.00</pICMSEfet><vICMSEfet>12.50</vICMSEfet></ICMSST></ICMS>"
         "</imposto>"},
        {"60 of an unlisted code: the FCP of the operation is no retained FCP-ST", tv400,
         [](auto&, TProduto& p, auto&) {
             // One digit short of the listed code, so the item stays in ICMS60. This shows that a
             // prefix is not enough for a match.
             p.cProdANP = "32010100";
             Icms(p).CST = "60";
             // FCP of the operation, with base, rate and value all filled. ICMS60 has room only
             // for retained FCP-ST, so none of the three may turn up under the *STRet names.
             Icms(p).vBCFCP = 50;
             Icms(p).pFCP = 2;
             Icms(p).vFCP = 1;
         },
         "<imposto><ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.00</pST>"
         "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMS60></ICMS></imposto>"},
        {"60 effective for a final consumer", tv400,
         [](TNotaFiscalEletronica& n, TProduto& p, auto&) {
             // For a final consumer with an effective value, ICMS60 gives the effective block and
             // leaves out vBCSTRet, pST, vICMSSubstituto and vICMSSTRet. The ICMSST of a listed
             // fuel, above, carries both. The retained FCP-ST stays, with its base and rate at
             // zero.
             n.Identificacao->indFinal = "1";
             Icms(p).CST = "60";
             Icms(p).vICMSEfet = 10;
             Icms(p).vFCPSTRet = 3;
         },
         "<imposto><ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCFCPSTRet>0.00</vBCFCPSTRet>"
         "<pFCPSTRet>0.00</pFCPSTRet><vFCPSTRet>3.00</vFCPSTRet><pRedBCEfet>0.00</pRedBCEfet>"
         "<vBCEfet>0.00</vBCEfet><pICMSEfet>0.00</pICMSEfet><vICMSEfet>10.00</vICMSEfet></ICMS60></ICMS>"
         "</imposto>"},
        {"60 of a listed fuel in 3.10", tv310,
         [](auto&, TProduto& p, auto&) {
             // The listed code changes nothing in 3.10: the group remains ICMS60, and it holds
             // only the retained base and value, with no pST and no vICMSSubstituto.
             p.cProdANP = "320101001";
             Icms(p).CST = "60";
             Icms(p).vBCSTRet = 10;
         },
         "<imposto><ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>10.00</vBCSTRet>"
         "<vICMSSTRet>0.00</vICMSSTRet></ICMS60></ICMS></imposto>"},
        {"70 keeps a zero reduction, FCP-ST by its own value", tv400,
         [](auto&, TProduto& p, Contexto& c) {
             // Two different FCP amounts keep the sources apart: under Difal the operation's 10 is
             // dropped while the 1 of FCP-ST is written. pMVAST is left out at -1, so unlike
             // vICMSST a negative margin counts as not filled. The required pRedBC appears at
             // zero, as in ICMS20.
             Icms(p).CST = "70";
             Icms(p).vFCP = 10;
             Icms(p).pMVAST = -1;
             Icms(p).vFCPST = 1;
             c = Difal();
         },
         "<imposto><ICMS><ICMS70><orig>0</orig><CST>70</CST><modBC>0</modBC><pRedBC>0.00</pRedBC>"
         "<vBC>0.00</vBC><pICMS>0.00</pICMS><vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST>"
         "<pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST><vBCFCPST>0.00</vBCFCPST><pFCPST>0.00</pFCPST>"
         "<vFCPST>1.00</vFCPST></ICMS70></ICMS></imposto>"},
        {"90 keeps its relieved ICMS", tv400,
         [](auto&, TProduto& p, auto&) {
             // The relief stands beside vICMS instead of replacing it. indDeduzDeson is text, so
             // "0" is a filled value and is written; only an empty text would mean it was not
             // informed. pRedBC is optional in this group and stays out at zero.
             Icms(p).CST = "90";
             Icms(p).vICMSDeson = 12.5;
             Icms(p).motDesICMS = "9";
             Icms(p).indDeduzDeson = "0";
         },
         "<imposto><ICMS><ICMS90><orig>0</orig><CST>90</CST><modBC>0</modBC><vBC>0.00</vBC>"
         "<pICMS>0.00</pICMS><vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST>"
         "<pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST><vICMSDeson>12.50</vICMSDeson>"
         "<motDesICMS>9</motDesICMS><indDeduzDeson>0</indDeduzDeson></ICMS90></ICMS></imposto>"},
        {"90 keeps its relieved ICMS in 3.10", tv310,
         [](auto&, TProduto& p, auto&) {
             // The reduction of 20 is expected after vBC, whereas ICMS20 and ICMS70 place pRedBC
             // before it. The schema fixes the order within each group, so the blocks cannot be
             // merged into one shared sequence.
             Icms(p).CST = "90";
             Icms(p).pRedBC = 20;
             Icms(p).vICMSDeson = 12.5;
             Icms(p).motDesICMS = "9";
         },
         "<imposto><ICMS><ICMS90><orig>0</orig><CST>90</CST><modBC>0</modBC><vBC>0.00</vBC>"
         "<pRedBC>20.00</pRedBC><pICMS>0.00</pICMS><vICMS>0.00</vICMS><modBCST>0</modBCST>"
         "<vBCST>0.00</vBCST><pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST><vICMSDeson>12.50</vICMSDeson>"
         "<motDesICMS>9</motDesICMS></ICMS90></ICMS></imposto>"},
        {"90 in 2.00 has no place for relief; an empty origin is left out", tv200,
         [](auto&, TProduto& p, auto&) {
             // An empty orig gives no element at all, not an empty one. The relief is dropped
             // silently here even though its reason is filled, unlike CST 40 of the same layout,
             // which moves it to vICMS.
             Icms(p).orig = "";
             Icms(p).CST = "90";
             Icms(p).vICMSDeson = 12.5;
             Icms(p).motDesICMS = "9";
         },
         "<imposto><ICMS><ICMS90><CST>90</CST><modBC>0</modBC><vBC>0.00</vBC><pICMS>0.00</pICMS>"
         "<vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST>"
         "<vICMSST>0.00</vICMSST></ICMS90></ICMS></imposto>"},
        {"90 as sharing group", tv400,
         [](TNotaFiscalEletronica& n, TProduto& p, auto&) {
             // The sharing group also serves CST 90. vBCST is zero, so pBCOp must come out as 0.00
             // with no division made. UFST is required in ICMSPart and appears as an empty
             // element, since the recipient has no state in the model.
             n.GeraICMSPART = true;
             Icms(p).CST = "90";
             Icms(p).pRedBC = 20;
         },
         "<imposto><ICMS><ICMSPart><orig>0</orig><CST>90</CST><modBC>0</modBC><vBC>0.00</vBC>"
         "<pRedBC>20.00</pRedBC><pICMS>0.00</pICMS><vICMS>0.00</vICMS><modBCST>0</modBCST>"
         "<vBCST>0.00</vBCST><pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST><pBCOp>0.00</pBCOp><UFST></UFST>"
         "</ICMSPart></ICMS></imposto>"},
        {"single-phase fuel CST cannot be written without its quantity", tv400,
         [](auto&, TProduto& p, auto&) { Icms(p).CST = "61"; },
         "!Item 1: o ICMS monofásico (CST 61) pede a quantidade tributada e a alíquota ad rem, que a nota "
         "não guarda."},
        {"the same CST has no group in 3.10", tv310, [](auto&, TProduto& p, auto&) { Icms(p).CST = "61"; },
         "!Item 1: o CST \"61\" do ICMS não tem grupo no leiaute 3.10."},
        {"a three-character code is not CST 70", tv400,
         [](auto&, TProduto& p, auto&) { Icms(p).CST = "070"; },
         "!Item 1: o CST \"070\" do ICMS não tem grupo no leiaute 4.00."},
    };
    // Under CRT "3" the last cases tell two kinds of refusal apart. In 4.00, CST 61 is known but
    // needs amounts the model does not hold; in 3.10 it has no group. "070" is also refused,
    // because the code is compared whole and is neither cut nor padded to "70".
    Confere(casos, QStringLiteral("3"));
}

TEST(NFeEscritaImposto, SimplesNacionalGroupsByCodeAndLayout) {
    const std::vector<Caso> casos = {
        {"101 credit from its own fields", tv400,
         [](auto&, TProduto& p, auto&) {
             // The credit fields are filled, so they win: the pICMS of 18 set below is ignored and
             // pCredSN stays 2.56.
             Icms(p).CST = "101";
             Icms(p).pCredSN = 2.56;
             Icms(p).vCredICMSSN = 21.08;
             Icms(p).pICMS = 18;
         },
         "<imposto><ICMS><ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.56</pCredSN>"
         "<vCredICMSSN>21.08</vCredICMSSN></ICMSSN101></ICMS></imposto>"},
        {"101 credit held in the ICMS fields", tv310,
         [](auto&, TProduto& p, auto&) {
             // With pCredSN and vCredICMSSN at zero, the ICMS rate and value are taken as the
             // credit, so 2.56 and 25.60 appear under the credit names.
             Icms(p).CST = "101";
             Icms(p).pICMS = 2.56;
             Icms(p).vICMS = 25.6;
         },
         "<imposto><ICMS><ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.56</pCredSN>"
         "<vCredICMSSN>25.60</vCredICMSSN></ICMSSN101></ICMS></imposto>"},
        {"103 goes in 102", tv400, [](auto&, TProduto& p, auto&) { Icms(p).CST = "103"; },
         "<imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>103</CSOSN></ICMSSN102></ICMS></imposto>"},
        {"201 with its mode of ST base and its credit", tv400,
         [](auto&, TProduto& p, auto&) {
             // modBC is filled only to show that it is not written, since ICMSSN201 has no
             // operation base and a mix-up with modBCST would show as a wrong code. The elements
             // run ST, then FCP-ST, then credit.
             Icms(p).CST = "201";
             Icms(p).modBC = miPauta;
             Icms(p).modBCST = msMargemValorAgregado;
             Icms(p).vBCST = 100;
             Icms(p).pICMSST = 18;
             Icms(p).vICMSST = 18;
             Icms(p).vFCPST = 2;
             Icms(p).pCredSN = 1.25;
             Icms(p).vCredICMSSN = 1.5;
         },
         "<imposto><ICMS><ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>4</modBCST>"
         "<vBCST>100.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>18.00</vICMSST><vBCFCPST>0.00</vBCFCPST>"
         "<pFCPST>0.00</pFCPST><vFCPST>2.00</vFCPST><pCredSN>1.25</pCredSN><vCredICMSSN>1.50</vCredICMSSN>"
         "</ICMSSN201></ICMS></imposto>"},
        {"203 goes in 202", tv200,
         [](auto&, TProduto& p, auto&) {
             // Several codes share one group, as with 103 in ICMSSN102. The element is named after
             // the group, but CSOSN must keep the item's own 203.
             Icms(p).CST = "203";
             Icms(p).modBCST = msPauta;
         },
         "<imposto><ICMS><ICMSSN202><orig>0</orig><CSOSN>203</CSOSN><modBCST>5</modBCST><vBCST>0.00</vBCST>"
         "<pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST></ICMSSN202></ICMS></imposto>"},
        {"500 substitute from the effective value; no retained FCP-ST in a sale to another state", tv400,
         [](TNotaFiscalEletronica& n, TProduto& p, Contexto& c) {
             // The model says 0 and the Contexto says 1 for indFinal. The effective block is not
             // written, so the 12.50 shows up only as vICMSSubstituto. Under the Difal context the
             // vFCPSTRet of 3 is dropped as well.
             n.Identificacao->indFinal = "0";
             Icms(p).CST = "500";
             Icms(p).vICMSEfet = 12.5;
             Icms(p).vFCPSTRet = 3;
             c = Difal();
         },
         "<imposto><ICMS><ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>0.00</vBCSTRet><pST>0.00</pST>"
         "<vICMSSubstituto>12.50</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMSSN500></ICMS></"
         "imposto>"},
        {"900 without a base: the ST block and the credit", tv400,
         [](auto&, TProduto& p, auto&) { Icms(p).CST = "900"; },
         "<imposto><ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBCST>0</modBCST><vBCST>0.00</vBCST>"
         "<pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST><pCredSN>0.00</pCredSN>"
         "<vCredICMSSN>0.00</vCredICMSSN></ICMSSN900></ICMS></imposto>"},
        {"900 with a base keeps the required rate and value at zero", tv400,
         [](auto&, TProduto& p, auto&) {
             // A base of 100 switches ICMSSN900 to the operation's block, and the zero ST and
             // credit elements of the previous case vanish. pICMS and vICMS must still follow the
             // base, even at zero.
             Icms(p).CST = "900";
             Icms(p).vBC = 100;
         },
         "<imposto><ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>0</modBC><vBC>100.00</vBC>"
         "<pICMS>0.00</pICMS><vICMS>0.00</vICMS></ICMSSN900></ICMS></imposto>"},
        {"900 with a base and a credit", tv400,
         [](auto&, TProduto& p, auto&) {
             // Once filled, the credit is appended after the operation's block; the ST block stays
             // out because nothing was put in it.
             Icms(p).CST = "900";
             Icms(p).vBC = 100;
             Icms(p).pICMS = 18;
             Icms(p).vICMS = 18;
             Icms(p).pCredSN = 1.25;
             Icms(p).vCredICMSSN = 1.25;
         },
         "<imposto><ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>0</modBC><vBC>100.00</vBC>"
         "<pICMS>18.00</pICMS><vICMS>18.00</vICMS><pCredSN>1.25</pCredSN><vCredICMSSN>1.25</vCredICMSSN>"
         "</ICMSSN900></ICMS></imposto>"},
        {"900 with the operation value has no code in 2.00", tv200,
         [](auto&, TProduto& p, auto&) {
             // Simples Nacional groups go through the same limit on the ST base mode: 2.00 has no
             // code for the operation value, so writing stops with the error.
             Icms(p).CST = "900";
             Icms(p).modBCST = msValorOperacao;
             Icms(p).vBCST = 10;
         },
         "!Item 1: a modalidade da base de cálculo do ICMS ST \"valor da operação\" não existe no leiaute "
         "2.00."},
        {"a normal-regime code under Simples Nacional", tv400,
         [](auto&, TProduto& p, auto&) { Icms(p).CST = "00"; },
         "!Item 1: o CSOSN \"00\" não tem grupo no leiaute 4.00."},
    };
    // Under CRT "1" the same field is read as a CSOSN, so "00", valid with CRT "3", is refused,
    // and the message says CSOSN instead of CST.
    Confere(casos, QStringLiteral("1"));
}

TEST(NFeEscritaImposto, IPIAndImportDuty) {
    // The cases hold this lambda by reference, which is sound because Confere consumes them before
    // the test's scope ends.
    const auto ipi = [](TProduto& p) -> TIPI& { return *p.Imposto->IPI; };
    const std::vector<Caso> casos = {
        {"50 with nothing else", tv400, [&](auto&, TProduto& p, auto&) { ipi(p).CST = "50"; },
         "<imposto>" ICMS41 "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>0.00</vBC><pIPI>0.00</pIPI>"
         "<vIPI>0.00</vIPI></IPITrib></IPI></imposto>"},
        {"00 without value outside an import", tv400, [&](auto&, TProduto& p, auto&) { ipi(p).CST = "00"; },
         "<imposto>" ICMS41 "</imposto>"},
        {"99 keeps its value", tv400,
         [&](auto&, TProduto& p, auto&) {
             // CST 99 belongs to the taxed group IPITrib. cEnq replaces the 999 that is written
             // when it is empty, and qSelo appears although cSelo was not filled.
             ipi(p).CST = "99";
             ipi(p).vBC = 100;
             ipi(p).pIPI = 10;
             ipi(p).vIPI = 10;
             ipi(p).cEnq = "301";
             ipi(p).qSelo = 12;
         },
         "<imposto>" ICMS41 "<IPI><qSelo>12</qSelo><cEnq>301</cEnq><IPITrib><CST>99</CST><vBC>100.00</vBC>"
         "<pIPI>10.00</pIPI><vIPI>10.00</vIPI></IPITrib></IPI></imposto>"},
        {"05 is not taxed", tv310,
         [&](auto&, TProduto& p, auto&) {
             // Code 05 goes to IPINT, which holds nothing but the CST, so the vIPI of 1 is not
             // written. The optional clEnq comes first, ahead of the default cEnq.
             ipi(p).CST = "05";
             ipi(p).vIPI = 1;
             ipi(p).clEnq = "A";
         },
         "<imposto>" ICMS41
         "<IPI><clEnq>A</clEnq><cEnq>999</cEnq><IPINT><CST>05</CST></IPINT></IPI></imposto>"},
        {"an import without an IPI code", tv400, [&](auto&, TProduto& p, auto&) { p.CFOP = "3102"; },
         "<imposto>" ICMS41
         "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"
         "</imposto>"},
        {"an IPI code with no group", tv400,
         [&](auto&, TProduto& p, auto&) {
             // On an import an empty IPI code just leaves the IPI group out, as in the previous
             // case. A code that is filled but belongs to neither IPITrib nor IPINT is an error
             // instead.
             p.CFOP = "3102";
             ipi(p).CST = "07";
         },
         "!Item 1: o CST \"07\" do IPI não tem grupo no leiaute 4.00."},
        {"duty only with a value or an import", tv200,
         [&](auto&, TProduto& p, auto&) {
             // Base and IOF alone do not bring in the II group: vII is zero and the CFOP is the
             // domestic 5102. With CFOP 3102, above, the group is written even with everything at
             // zero.
             p.Imposto->II->vBC = 100;
             p.Imposto->II->vIOF = 5;
         },
         "<imposto>" ICMS41 "</imposto>"},
    };
    Confere(casos, QStringLiteral("3"), QStringLiteral("41"));
}

TEST(NFeEscritaImposto, PISAndCOFINSVariants) {
    const std::vector<Caso> casos = {
        {"01 with a zero base", tv400,
         [](auto&, TProduto& p, auto&) {
             // A taxed code writes its whole group at zero instead of vanishing. For COFINS 99 a
             // filled base selects the percentage form: 10 × 7.6% = 0.76.
             p.Imposto->Pis->CST = "01";
             p.Imposto->Cofins->CST = "99";
             p.Imposto->Cofins->vBC = 10;
             p.Imposto->Cofins->pCOFINS = 7.6;
             p.Imposto->Cofins->vCOFINS = 0.76;
         },
         "<imposto>" ICMS41
         "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.00</pPIS><vPIS>0.00</vPIS></PISAliq>"
         "</PIS><COFINS><COFINSOutr><CST>99</CST><vBC>10.00</vBC><pCOFINS>7.60</pCOFINS>"
         "<vCOFINS>0.76</vCOFINS></COFINSOutr></COFINS></imposto>"},
        {"03 by quantity", tv400,
         [](auto&, TProduto& p, auto&) {
             // Code 03 is taxed by quantity: 1000 × 0.1234 = 123.40. Quantity and unit rate carry
             // four decimals and money two; at two decimals the rate would be cut to 0.12.
             p.Imposto->Pis->CST = "03";
             p.Imposto->Pis->qBCProd = 1000;
             p.Imposto->Pis->vAliqProd = 0.1234;
             p.Imposto->Pis->vPIS = 123.4;
             p.Imposto->Cofins->CST = "03";
             p.Imposto->Cofins->qBCProd = 1000;
             p.Imposto->Cofins->vAliqProd = 0.5;
             p.Imposto->Cofins->vCOFINS = 500;
         },
         "<imposto>" ICMS41
         "<PIS><PISQtde><CST>03</CST><qBCProd>1000.0000</qBCProd><vAliqProd>0.1234</vAliqProd>"
         "<vPIS>123.40</vPIS></PISQtde></PIS><COFINS><COFINSQtde><CST>03</CST><qBCProd>1000.0000</qBCProd>"
         "<vAliqProd>0.5000</vAliqProd><vCOFINS>500.00</vCOFINS></COFINSQtde></COFINS></imposto>"},
        {"unknown codes are not taxed as 04; 07 keeps its own", tv310,
         [](auto&, TProduto& p, auto&) {
             // An unrecognised PIS code is not an error, unlike the ICMS and IPI ones: the
             // expected text has PISNT with 04 in place of "XX". A known untaxed code, such as the
             // 07 of COFINS, is kept.
             p.Imposto->Pis->CST = "XX";
             p.Imposto->Cofins->CST = "07";
         },
         "<imposto>" ICMS41
         "<PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT>"
         "</COFINS></imposto>"},
        {"other by quantity, ST by quantity with the sum flag", tv400,
         [](TNotaFiscalEletronica& n, TProduto& p, auto&) {
             // Codes of the 99 kind accept either form, and here the filled quantity selects the
             // one by quantity. PISST does the same without any CST. COFINSST has only a value of
             // 0.01, which is enough to write the group in its percentage form.
             n.GeraIndSomaPISCOFINSST = true;
             p.Imposto->Pis->CST = "99";
             p.Imposto->Pis->qBCProd = 10;
             p.Imposto->Pis->vAliqProd = 2;
             p.Imposto->Pis->vPIS = 20;
             p.Imposto->PisST->qBCProd = 10;
             p.Imposto->PisST->vAliqProd = 1;
             p.Imposto->PisST->vPIS = 10;
             p.Imposto->CofinsST->vCOFINS = 0.01;
         },
         "<imposto>" ICMS41
         "<PIS><PISOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>2.0000</vAliqProd>"
         "<vPIS>20.00</vPIS></PISOutr></PIS><PISST><qBCProd>10.0000</qBCProd><vAliqProd>1.0000</vAliqProd>"
         "<vPIS>10.00</vPIS><indSomaPISST></indSomaPISST></PISST><COFINSST><vBC>0.00</vBC>"
         "<pCOFINS>0.00</pCOFINS><vCOFINS>0.01</vCOFINS><indSomaCOFINSST></indSomaCOFINSST></COFINSST>"
         "</imposto>"},
        {"ST values within the tolerance; a blank CST writes nothing", tv200,
         [](auto&, TProduto& p, auto&) {
             // A code of blanks counts as empty, so PIS is left out even with a vPIS of 5. The ST
             // base of 0.0005 is treated as zero, while the 0.01 of the previous case was not:
             // amounts are tested against a small tolerance, not against exact zero.
             p.Imposto->Pis->CST = " ";
             p.Imposto->Pis->vPIS = 5;
             p.Imposto->PisST->vBC = 0.0005;
         },
         "<imposto>" ICMS41 "</imposto>"},
    };
    Confere(casos, QStringLiteral("3"), QStringLiteral("41"));
}

TEST(NFeEscritaImposto, ServiceItemsAndDestinationStateICMS) {
    const auto iss = [](TProduto& p) -> TISSQN& { return *p.Imposto->ISSQN; };
    const std::vector<Caso> casos = {
        {"a service by its list code alone, IPI before ISSQN", tv400,
         [&](auto&, TProduto& p, auto&) {
             // The list code alone makes this a service item, so the ICMS group is not written
             // although its CST is "00". IPI still may accompany ISSQN and precedes it. indISS and
             // indIncentivo were not set and take their defaults, 1 and 2.
             Icms(p).CST = "00";
             p.Imposto->IPI->CST = "53";
             iss(p).cListServ = "14.01";
             iss(p).cMunFG = 3550308;
             iss(p).vDeducao = 5;
         },
         "<imposto><IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI><ISSQN><vBC>0.00</vBC>"
         "<vAliq>0.00</vAliq><vISSQN>0.00</vISSQN><cMunFG>3550308</cMunFG><cListServ>14.01</cListServ>"
         "<indISS>1</indISS><indIncentivo>2</indIncentivo></ISSQN></imposto>"},
        {"a service with values: deduction after the list code, retained ISS, own indicator", tv400,
         [&](auto&, TProduto& p, auto&) {
             iss(p).vBC = 100;
             iss(p).vAliq = 5;
             iss(p).vISSQN = 5;
             // The municipality code is a number in the model but has seven digits in the
             // document, so 12345 is padded to 0012345. The list code is required and appears as
             // an empty element when not filled.
             iss(p).cMunFG = 12345;
             iss(p).vDeducao = 10;
             iss(p).vISSRet = 0.01;
             iss(p).indISS = 2;
         },
         "<imposto><ISSQN><vBC>100.00</vBC><vAliq>5.00</vAliq><vISSQN>5.00</vISSQN><cMunFG>0012345</cMunFG>"
         "<cListServ></cListServ><vDeducao>10.00</vDeducao><vISSRet>0.01</vISSRet><indISS>2</indISS>"
         "<indIncentivo>2</indIncentivo></ISSQN></imposto>"},
        {"Simples Nacional default indicator in 3.10", tv310,
         [&](TNotaFiscalEletronica& n, TProduto& p, auto&) {
             // Overrides the CRT "3" that Confere has just set, which works because prepara runs
             // last. Under Simples Nacional the default of indISS becomes 3 instead of 1, while
             // the indIncentivo given by the item is kept.
             n.Emitente->CRT = "1";
             iss(p).vBC = 100;
             iss(p).vISSRet = 1;
             iss(p).indIncentivo = 1;
         },
         "<imposto><ISSQN><vBC>100.00</vBC><vAliq>0.00</vAliq><vISSQN>0.00</vISSQN><cMunFG>0000000</cMunFG>"
         "<cListServ></cListServ><indISS>3</indISS><indIncentivo>1</indIncentivo></ISSQN></imposto>"},
        {"2.00 states the situation by the tax value", tv200,
         [&](auto&, TProduto& p, auto&) {
             // The model's "R" is not copied: with vISSQN at zero cSitTrib is expected as I. The
             // 2.00 group ends there, without the indISS and indIncentivo of the later layouts.
             iss(p).vBC = 100;
             iss(p).cListServ = "1401";
             iss(p).cSitTrib = "R";
         },
         "<imposto><ISSQN><vBC>100.00</vBC><vAliq>0.00</vAliq><vISSQN>0.00</vISSQN><cMunFG>0000000</cMunFG>"
         "<cListServ>1401</cListServ><cSitTrib>I</cSitTrib></ISSQN></imposto>"},
        {"a service item has no import duty", tv400,
         [&](auto&, TProduto& p, auto&) {
             // ISSQN and II exclude each other in one item. Since a duty value was filled,
             // dropping it would lose money from the invoice, so an error is expected.
             iss(p).vBC = 100;
             p.Imposto->II->vII = 1;
         },
         "!Item 1: um item de serviço (ISSQN) não leva o imposto de importação."},
        {"a service bought abroad gets no duty group", tv400,
         [&](auto&, TProduto& p, auto&) {
             // For goods a CFOP starting with 3 is enough to bring in a zero II group. Here there
             // is no duty value, so the service item is written without II and without an error.
             // The base of 0.0005 is rounded to 0.00 in the text.
             p.CFOP = "3933";
             iss(p).vBC = 0.0005;
             iss(p).cSitTrib = "N";
         },
         "<imposto><ISSQN><vBC>0.00</vBC><vAliq>0.00</vAliq><vISSQN>0.00</vISSQN><cMunFG>0000000</cMunFG>"
         "<cListServ></cListServ><indISS>1</indISS><indIncentivo>2</indIncentivo></ISSQN></imposto>"},
        {"destination-state ICMS beside the goods group", tv400,
         [](auto&, TProduto& p, auto&) {
             // A single filled rate brings in the whole group with the other amounts at zero.
             // vBCFCPUFDest is the exception: it is optional, so a zero leaves it out. The
             // Contexto is the default in-state one, so Difal conditions are not needed for this.
             Icms(p).CST = "41";
             p.Imposto->ICMSUFDest->pICMSUFDest = 18;
             p.Imposto->ICMSUFDest->vBCFCPUFDest = 0;
         },
         "<imposto><ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS><ICMSUFDest>"
         "<vBCUFDest>0.00</vBCUFDest><pFCPUFDest>0.00</pFCPUFDest><pICMSUFDest>18.00</pICMSUFDest>"
         "<pICMSInter>0.00</pICMSInter><pICMSInterPart>0.00</pICMSInterPart><vFCPUFDest>0.00</vFCPUFDest>"
         "<vICMSUFDest>0.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest></imposto>"},
        {"an incoming return between states writes the sender's share", tv400,
         [](auto&, TProduto& p, Contexto& c) {
             // An incoming note (tpNF 0) that returns goods (finNFe 4) between SP and RJ. idDest
             // keeps its default "1", so the two states are told apart by their UFs. With a filled
             // vBCFCPUFDest the optional element now appears, right after vBCUFDest.
             Icms(p).CST = "41";
             c.tpNF = "0";
             c.finNFe = "4";
             c.UFDest = "RJ";
             p.Imposto->ICMSUFDest->vBCFCPUFDest = 10;
             p.Imposto->ICMSUFDest->vICMSUFRemet = 2;
         },
         "<imposto><ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS><ICMSUFDest>"
         "<vBCUFDest>0.00</vBCUFDest><vBCFCPUFDest>10.00</vBCFCPUFDest><pFCPUFDest>0.00</pFCPUFDest>"
         "<pICMSUFDest>0.00</pICMSUFDest><pICMSInter>0.00</pICMSInter><pICMSInterPart>0.00</pICMSInterPart>"
         "<vFCPUFDest>0.00</vFCPUFDest><vICMSUFDest>0.00</vICMSUFDest><vICMSUFRemet>2.00</vICMSUFRemet>"
         "</ICMSUFDest></imposto>"},
        {"the same return inside the state writes nothing", tv400,
         [](auto&, TProduto& p, Contexto& c) {
             // Both UFs remain SP, and a remitter share of 2 alone does not bring in ICMSUFDest.
             Icms(p).CST = "41";
             c.tpNF = "0";
             c.finNFe = "4";
             p.Imposto->ICMSUFDest->vICMSUFRemet = 2;
         },
         "<imposto><ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS></imposto>"},
    };
    // No default ICMS code is passed: "41" would blur whether a service item drops the ICMS group
    // by itself. The goods cases set their code in prepara.
    Confere(casos, QStringLiteral("3"));
}

TEST(NFeEscritaImposto, NumbersUseThePointWhateverTheProcessSettings) {
    // The format settings are shared by the whole process, so the guard is declared before they
    // are touched. A comma left behind would change number texts in the tests that run afterwards.
    TFormatSettingsGuard guarda;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    TNotaFiscalEletronica nota;
    nota.Emitente->CRT = QStringLiteral("3");
    TProduto produto;
    produto.Imposto->ICMS->CST = QStringLiteral("00");
    // Two halves that catch different rounding faults. 1234.125 is exact in binary and must go up
    // to 1234.13, where rounding half to even would give 1234.12. 2.675 is stored slightly below
    // its decimal value, so plain binary rounding would give 2.67, not the 2.68 expected.
    produto.Imposto->ICMS->vBC = 1234.125;
    produto.Imposto->ICMS->vICMS = 2.675;
    const QString xml = Escreve(tv400, nota, produto);
    EXPECT_TRUE(xml.contains(QStringLiteral("<vBC>1234.13</vBC>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<vICMS>2.68</vICMS>"))) << xml.toStdString();
    // The writer must not get its point by changing the shared separator and leaving it changed.
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
}

namespace {

// Seventeen significant digits identify a double uniquely, so two readings that differ only in the
// last bit still give different texts.
QString Texto(double v) {
    return QString::number(v, 'g', 17);
}
// A separate overload for whole numbers, used also for the enum values that are cast to int.
QString Texto(int v) {
    return QString::number(v);
}
// The quotes make an empty text and surrounding blanks visible in a failure.
QString Texto(const QString& v) {
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// The first argument is both the label and the expression, so the local references in
// ValoresDosImpostos must carry the names wanted in the output: CAMPO(icms, vBC) gives "icms.vBC="
// followed by the value.
#define CAMPO(grupo, campo) QStringLiteral(#grupo "." #campo "=") + Texto(grupo.campo)

// Every tax value of an item, by name, for comparing two readings.
QStringList ValoresDosImpostos(const TProduto& p) {
    const TImposto& i = *p.Imposto;
    const TIcms& icms = *i.ICMS;
    const TIPI& ipi = *i.IPI;
    const TII& ii = *i.II;
    const TPIS& pis = *i.Pis;
    const TPISST& pisST = *i.PisST;
    const TCOFINS& cofins = *i.Cofins;
    const TCOFINSST& cofinsST = *i.CofinsST;
    const TISSQN& iss = *i.ISSQN;
    const TICMSUFDest& uf = *i.ICMSUFDest;
    // The ICMS and IPI codes are property objects, read elsewhere through Value(). Copying them
    // into a QString first gives the concatenations below a plain text to work on.
    const QString cstIcms = icms.CST;
    const QString cstIpi = ipi.CST;
    // The order is fixed, so the same position in two lists is the same field. That is also how
    // the unlabelled modBC and modBCST, right after icms.orig, are recognised. A tax field added
    // to the model is compared only once it is listed here; until then its loss passes unnoticed.
    return {QStringLiteral("CST=") + cstIcms,
            CAMPO(icms, orig),
            Texto(int(icms.modBC)),
            Texto(int(icms.modBCST)),
            CAMPO(icms, pRedBC),
            CAMPO(icms, vBC),
            CAMPO(icms, pICMS),
            CAMPO(icms, vICMS),
            CAMPO(icms, pMVAST),
            CAMPO(icms, pRedBCST),
            CAMPO(icms, vBCST),
            CAMPO(icms, pICMSST),
            CAMPO(icms, vICMSST),
            CAMPO(icms, UFST),
            CAMPO(icms, pBCOp),
            CAMPO(icms, vBCSTRet),
            CAMPO(icms, vICMSSTRet),
            CAMPO(icms, motDesICMS),
            CAMPO(icms, indDeduzDeson),
            CAMPO(icms, pCredSN),
            CAMPO(icms, vCredICMSSN),
            CAMPO(icms, vBCSTDest),
            CAMPO(icms, vICMSSTDest),
            CAMPO(icms, vICMSDeson),
            CAMPO(icms, vICMSOp),
            CAMPO(icms, pDif),
            CAMPO(icms, vICMSDif),
            CAMPO(icms, pST),
            CAMPO(icms, vBCFCP),
            CAMPO(icms, pFCP),
            CAMPO(icms, vFCP),
            CAMPO(icms, pFCPDif),
            CAMPO(icms, vFCPDif),
            CAMPO(icms, vFCPEfet),
            CAMPO(icms, vBCFCPST),
            CAMPO(icms, pFCPST),
            CAMPO(icms, vFCPST),
            CAMPO(icms, vBCFCPSTRet),
            CAMPO(icms, pFCPSTRet),
            CAMPO(icms, vFCPSTRet),
            CAMPO(icms, pRedBCEfet),
            CAMPO(icms, vBCEfet),
            CAMPO(icms, pICMSEfet),
            CAMPO(icms, vICMSEfet),
            CAMPO(icms, vICMSSubstituto),
            QStringLiteral("IPI.CST=") + cstIpi,
            CAMPO(ipi, clEnq),
            CAMPO(ipi, CNPJProd),
            CAMPO(ipi, cSelo),
            CAMPO(ipi, qSelo),
            CAMPO(ipi, cEnq),
            CAMPO(ipi, vBC),
            CAMPO(ipi, pIPI),
            CAMPO(ipi, vIPI),
            CAMPO(ii, vBC),
            CAMPO(ii, vDespAdu),
            CAMPO(ii, vII),
            CAMPO(ii, vIOF),
            CAMPO(pis, CST),
            CAMPO(pis, vBC),
            CAMPO(pis, pPIS),
            CAMPO(pis, vPIS),
            CAMPO(pis, qBCProd),
            CAMPO(pis, vAliqProd),
            CAMPO(pisST, vBC),
            CAMPO(pisST, pPIS),
            CAMPO(pisST, vPIS),
            CAMPO(pisST, qBCProd),
            CAMPO(pisST, vAliqProd),
            CAMPO(cofins, CST),
            CAMPO(cofins, vBC),
            CAMPO(cofins, pCOFINS),
            CAMPO(cofins, vCOFINS),
            CAMPO(cofins, qBCProd),
            CAMPO(cofins, vAliqProd),
            CAMPO(cofinsST, vBC),
            CAMPO(cofinsST, pCOFINS),
            CAMPO(cofinsST, vCOFINS),
            CAMPO(cofinsST, qBCProd),
            CAMPO(cofinsST, vAliqProd),
            CAMPO(iss, vBC),
            CAMPO(iss, vAliq),
            CAMPO(iss, vISSQN),
            CAMPO(iss, cMunFG),
            CAMPO(iss, cListServ),
            CAMPO(iss, cSitTrib),
            CAMPO(iss, vDeducao),
            CAMPO(iss, vISSRet),
            CAMPO(iss, indISS),
            CAMPO(iss, indIncentivo),
            CAMPO(uf, vBCUFDest),
            CAMPO(uf, vBCFCPUFDest),
            CAMPO(uf, pFCPUFDest),
            CAMPO(uf, pICMSUFDest),
            CAMPO(uf, pICMSInter),
            CAMPO(uf, pICMSInterPart),
            CAMPO(uf, vFCPUFDest),
            CAMPO(uf, vICMSUFDest),
            CAMPO(uf, vICMSUFRemet)};
}

// The document with every item's imposto written anew from the model read from it.
template <class TProc>
QString ReescreveImpostos(TProc proc, const TNotaFiscalEletronica& nota) {
    // Pairs the document's items with the model's by position, so both must be in the same order.
    // at() throws if the document has more items than the model.
    int i = 0;
    for (auto det : proc.Get_NFe().Get_infNFe().Get_det()) {
        // The old imposto is taken out first, so that GeraImposto starts from an empty element.
        // Otherwise groups of the sample could survive or be doubled, and the second reading would
        // prove nothing about the writer.
        det.DOMNode().remove_child(det.Get_imposto().DOMNode());
        // The node was removed directly in the DOM, behind the binding's back. The document is
        // told at once, before GeraImposto asks det for its imposto again.
        det.OwnerDocument()->ElementsChanged();
        NFeEscritaImposto::GeraImposto(proc, det, nota, *nota.Produtos.at(i++));
    }
    // Returns the whole document, with everything outside imposto as it was in the sample,
    // including the ide, emit and dest elements that the tax groups consult.
    return proc.OwnerDocument()->XML();
}

// The sample's document with every item's taxes written from the model, read again.
void ReescreveERele(const QString& nome, const TNotaFiscalEletronica& nota, TNotaFiscalEletronica& relida) {
    // The character after "<NFe" must be a blank or ">", so longer element names are not matched.
    // The element spans several lines in a formatted file, hence the option that lets the dot
    // match line breaks.
    const QRegularExpression elementoNFe(QStringLiteral("<NFe[ >].*</NFe>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    // The layout is taken from the file name: "nfe310-..." gives "3" and "10", joined as "3.10". A
    // new sample must therefore start with "nfe" and its three version digits.
    const QString versao = nome.mid(3, 1) + QLatin1Char('.') + nome.mid(4, 2);
    // Only the NFe element is kept and wrapped anew, so samples with and without an nfeProc root
    // are bound alike. The arg call with two values replaces both markers in one pass, so a "%1"
    // inside the invoice's own text is not expanded.
    const auto documento = LoadXMLData(
        QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"%1\">%2</nfeProc>")
            .arg(versao, elementoNFe.match(LeAmostra(nome)).captured(0)));
    // Any version other than 4.00 and 3.10 is bound as 2.00, so a misnamed sample would end up
    // there.
    const QString reescrita =
        versao == QLatin1String("4.00")   ? ReescreveImpostos(procNFe_v400::GetnfeProc(documento), nota)
        : versao == QLatin1String("3.10") ? ReescreveImpostos(procNFe_v310::GetnfeProc(documento), nota)
                                          : ReescreveImpostos(procNFe_v200::GetnfeProc(documento), nota);
    QString erro;
    // A true result means the reading failed, with the reason in erro. The ASSERT macros return
    // only from this function, which is why it is void, hands its result back through relida, and
    // is called inside ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(XMLToNotaFiscal(reescrita, relida, erro)) << erro.toStdString();
    // Guards the callers, which then index both lists with the same position.
    ASSERT_EQ(relida.Produtos.size(), nota.Produtos.size());
}

}  // namespace

TEST(NFeEscritaImposto, EverySampleKeepsItsTaxValuesWrittenAgain) {
    // The names cover the three layouts and both tax regimes. Their prefix chooses the binding in
    // ReescreveERele, and the upper-case extensions matter on a case-sensitive file system.
    const QStringList amostras = {
        "nfe400-meridiano-regime-normal-10-itens.xml", "nfe400-vale-simples-nacional.xml",
        "nfe400-atlantico-importacao-di.xml",          "nfe400-planalto-veiculo-novo.xml",
        "nfe400-horizonte-duplicatas-volumes.xml",     "nfe310-cordilheira-regime-normal-4-itens.xml",
        "nfe310-ribeirao-simples-nacional.XML",        "nfe200-cordilheira-autopecas-nfeproc.xml",
        "nfe200-serrana-simples-nacional-nfe.XML"};
    for (const QString& nome : amostras) {
        SCOPED_TRACE(nome.toStdString());
        // The reference is the first reading and not the XML text, so a difference in form alone,
        // such as an omitted optional zero, is accepted. By the same token, an error the reader
        // makes both times is not seen here.
        TNotaFiscalEletronica lida;
        QString erro;
        ASSERT_FALSE(XMLToNotaFiscal(LeAmostra(nome), lida, erro)) << erro.toStdString();
        TNotaFiscalEletronica relida;
        ASSERT_NO_FATAL_FAILURE(ReescreveERele(nome, lida, relida));
        // Without this an empty reading would skip the loop and the sample would pass unchecked.
        ASSERT_FALSE(lida.Produtos.empty());
        for (size_t i = 0; i < lida.Produtos.size(); ++i) {
            SCOPED_TRACE(i + 1);
            // Joined into one text per item, so a failure shows every field of both readings, one
            // per line.
            EXPECT_EQ(ValoresDosImpostos(*relida.Produtos[i]).join(u'\n'),
                      ValoresDosImpostos(*lida.Produtos[i]).join(u'\n'));
        }
    }
}

TEST(NFeEscritaImposto, ValuesTheReadersFillSurviveWritingAndReading) {
    // These samples are Simples Nacional invoices, one per layout, so the CSOSN codes set below
    // are valid in them. They must hold at least two items, because at(1) is used.
    for (const QString& nome : {QStringLiteral("nfe400-vale-simples-nacional.xml"),
                                QStringLiteral("nfe310-ribeirao-simples-nacional.XML"),
                                QStringLiteral("nfe200-serrana-simples-nacional-nfe.XML")}) {
        SCOPED_TRACE(nome.toStdString());
        TNotaFiscalEletronica nota;
        QString erro;
        ASSERT_FALSE(XMLToNotaFiscal(LeAmostra(nome), nota, erro)) << erro.toStdString();
        TImposto& primeiro = *nota.Produtos.at(0)->Imposto;
        // The values are put into the model by hand, to reach groups whether or not a sample
        // contains them. They are chosen to differ within a group, so that swapped fields would
        // show.
        primeiro.ICMS->CST = QStringLiteral("201");
        primeiro.ICMS->modBCST = msMargemValorAgregado;
        primeiro.ICMS->vBCST = 100;
        primeiro.ICMS->pCredSN = 1.25;
        primeiro.ICMS->vCredICMSSN = 2.5;
        // Consistent amounts for the form by quantity: 10 × 0.5 = 5.
        primeiro.Pis->CST = QStringLiteral("03");
        primeiro.Pis->qBCProd = 10;
        primeiro.Pis->vAliqProd = 0.5;
        primeiro.Pis->vPIS = 5;
        // PISST has no code to choose its form, so the filled quantity has to be what selects it.
        primeiro.PisST->qBCProd = 3;
        primeiro.PisST->vAliqProd = 0.25;
        TImposto& segundo = *nota.Produtos.at(1)->Imposto;
        // Written in the group named 202; the check further down proves that the code read back is
        // still 203.
        segundo.ICMS->CST = QStringLiteral("203");
        segundo.ICMS->modBCST = msPauta;
        segundo.Cofins->CST = QStringLiteral("99");
        // The percentage amounts that came from the sample are cleared, which leaves the quantity
        // as the filled side. COFINSOutr takes one form or the other, and these could otherwise
        // compete with the 7 and 1.5.
        segundo.Cofins->vBC = 0;
        segundo.Cofins->pCOFINS = 0;
        segundo.Cofins->qBCProd = 7;
        segundo.Cofins->vAliqProd = 1.5;
        TNotaFiscalEletronica relida;
        ASSERT_NO_FATAL_FAILURE(ReescreveERele(nome, nota, relida));
        const TImposto& primeiroRelido = *relida.Produtos.at(0)->Imposto;
        // Value() gives the plain QString behind the property, so that both sides of the
        // comparison have the same type.
        EXPECT_EQ(primeiroRelido.ICMS->CST.Value(), QStringLiteral("201"));
        EXPECT_EQ(primeiroRelido.ICMS->modBCST, msMargemValorAgregado);
        EXPECT_EQ(primeiroRelido.ICMS->vBCST, 100);
        // Exact comparison of doubles is sound here: 1.25, 2.5, 0.5, 0.25 and 1.5 are exact in
        // binary and fit the decimals written, so the trip through text cannot alter them.
        EXPECT_EQ(primeiroRelido.ICMS->pCredSN, 1.25);
        EXPECT_EQ(primeiroRelido.ICMS->vCredICMSSN, 2.5);
        EXPECT_EQ(primeiroRelido.Pis->CST, QStringLiteral("03"));
        EXPECT_EQ(primeiroRelido.Pis->qBCProd, 10);
        EXPECT_EQ(primeiroRelido.Pis->vAliqProd, 0.5);
        EXPECT_EQ(primeiroRelido.Pis->vPIS, 5);
        EXPECT_EQ(primeiroRelido.PisST->qBCProd, 3);
        EXPECT_EQ(primeiroRelido.PisST->vAliqProd, 0.25);
        // The rewriting keeps the order of the items, so position 1 is the same item in both
        // invoices.
        const TImposto& segundoRelido = *relida.Produtos.at(1)->Imposto;
        EXPECT_EQ(segundoRelido.ICMS->CST.Value(), QStringLiteral("203"));
        EXPECT_EQ(segundoRelido.ICMS->modBCST, msPauta);
        EXPECT_EQ(segundoRelido.Cofins->qBCProd, 7);
        EXPECT_EQ(segundoRelido.Cofins->vAliqProd, 1.5);
    }
}
