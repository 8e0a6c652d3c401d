/*
 * Writes the taxes of one item into its det element, with the same code for layouts 2.00, 3.10 and
 * 4.00. An overload of GeraImposto fixes the layout by the binding types and runs a TImpostoItem
 * once; its Gera separates services from goods and calls one writer for each tax. The writers
 * choose a group by the tax code and either leave the tax out or raise with the item's number when
 * the layout has no place for it. Some conditions are read back from the document, so ide, emit
 * and dest must be written before the items.
 */
#include "fiscal/nfe/uNFeEscritaImposto.h"

#include <initializer_list>

#include "fiscal/nfe/uNFeEscritaFormato.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

// Used as a template argument, so a layout's differences are settled at compile time. It is
// separate from the TLayout of the other writer files.
enum class Leiaute { v200, v310, v400 };

// Two decimals, for amounts and percentages alike: 18 gives "18.00" and 7.5 gives "7.50". The
// settings passed in keep the point even where the process formats numbers with a comma.
QString Valor(double valor) {
    return FormatFloat(QStringLiteral("0.00"), valor, FormatoXML());
}

// Four decimals, for quantities and for rates in money per unit: 0.0523 would shrink to "0.05" in
// Valor.
QString Quantidade(double valor) {
    return FormatFloat(QStringLiteral("0.0000"), valor, FormatoXML());
}

// The run-time's tolerance test: at most 0.001 away from zero counts as zero.
bool Diferente(double valor) {
    return !IsZero(valor, 0.001);
}

// Blanks count as empty, so a CST field padded with spaces is treated as not filled.
bool Vazio(const QString& texto) {
    return Trim(texto).isEmpty();
}

// Whole, exact comparison: a code with a blank beside it matches nothing in the list.
bool Um(const QString& codigo, std::initializer_list<const char*> codigos) {
    for (const char* c : codigos) {
        if (codigo == QLatin1String(c)) {
            return true;
        }
    }
    return false;
}

// Product codes of the fuels whose CST 60 goes in ICMSST; the commas make only whole codes match.
const QString CodigosANPGrupoICMSST = QStringLiteral(
    ",210203001,320101001,320101002,320102002,320102001,320102003,320102005,320201001,320103001,"
    "220102001,320301001,320103002,820101032,820101026,820101027,820101004,820101005,820101022,"
    "820101031,820101030,820101014,820101006,820101016,820101015,820101025,820101017,820101018,"
    "820101019,820101020,820101021,420105001,420101005,420101004,420102005,420102004,420104001,"
    "820101033,820101034,420106001,820101011,820101003,820101013,820101012,420106002,830101001,"
    "420301004,420202001,420301001,420301002,410103001,410101001,410102001,430101004,510101001,"
    "510101002,510102001,510102002,510201001,510201003,510301003,510103001,510301001,");

// Set once for all items: a CST that occurs in this text goes in the PIS/COFINS "other" variant.
const QString CSTsPISCOFINSOutr =
    QStringLiteral("49,50,51,52,53,54,55,56,60,61,62,63,64,65,66,67,70,71,72,73,74,75,98,99");

// The PIS and COFINS variants, chosen by the same rules for both.
enum class VariantePISCOFINS { Aliq, Qtde, NT, NTGenerico, Outr };

// The exact lists are tried before the search in the long text. "01" gives Aliq, "03" Qtde, "05"
// NT and "99" Outr; "10" is found nowhere and gives NTGenerico, which the writers state as CST 04.
// Callers must turn away a blank CST first, because contains() finds an empty text in any string.
VariantePISCOFINS Variante(const QString& cst) {
    if (Um(cst, {"01", "02"})) {
        return VariantePISCOFINS::Aliq;
    }
    if (cst == QLatin1String("03")) {
        return VariantePISCOFINS::Qtde;
    }
    if (Um(cst, {"04", "06", "07", "08", "09", "05"})) {
        return VariantePISCOFINS::NT;
    }
    if (CSTsPISCOFINSOutr.contains(cst)) {
        return VariantePISCOFINS::Outr;
    }
    return VariantePISCOFINS::NTGenerico;
}

// A group that may go by rate or by quantity takes the quantity form only when the model holds a
// quantity and no rate base.
bool PorQuantidade(double vBC, double aliquota, double qBCProd, double vAliqProd) {
    // With no base and no rate, a quantity of 100 or a unit rate of 0.05 selects the quantity
    // form. When all four are zero the rate form is used and shows zeros. The comparisons are
    // exact, without the tolerance of Diferente.
    return vBC == 0 && aliquota == 0 && (qBCProd != 0 || vAliqProd != 0);
}

// The tax groups of one item in layout L.
template <Leiaute L, class TNfeProc, class TDet>
class TImpostoItem {
    // Conditions on these constants in an if constexpr remove the branch for the other layouts, so
    // it may call setters which their bindings lack. In a plain if, both branches still have to
    // compile for every layout.
    static constexpr bool V400 = L == Leiaute::v400;
    static constexpr bool V310 = L == Leiaute::v310;
    static constexpr bool V200 = L == Leiaute::v200;

public:
    // Keeps references and copies nothing, so the arguments must outlive the object. The product
    // needs its Imposto and that needs its ICMS, as both are dereferenced here.
    TImpostoItem(const TNfeProc& nfeProc, TDet& det, const TNotaFiscalEletronica& nota,
                 const TProduto& produto)
        : nfeProc_(nfeProc),
          det_(det),
          nota_(nota),
          produto_(produto),
          imposto_(*produto.Imposto),
          icms_(*produto.Imposto->ICMS) {}

    // The order of the calls is the order of the groups in the item: goods get ICMS, IPI and II, a
    // service gets IPI and ISSQN, and PIS, COFINS and their ST forms follow for both. Each writer
    // decides by itself whether there is something to write, so the calls need no conditions here.
    void Gera() {
        // The approximate tax burden the issuer declared comes first in the item's taxes.
        if constexpr (!V200) {
            if (Diferente(imposto_.vTotTrib)) {
                det_.Get_imposto().Set_vTotTrib(Valor(imposto_.vTotTrib));
            }
        }
        if (ItemDeServico()) {
            // The schema puts an item's IPI before its ISSQN.
            GeraIPI();
            // For a service this call writes nothing; it is there to raise when the model holds an
            // import duty.
            GeraII(true);
            GeraISSQN();
        } else {
            GeraICMS();
            GeraIPI();
            GeraII(false);
        }
        GeraPIS();
        GeraPISST();
        GeraCOFINS();
        GeraCOFINSST();
        if constexpr (!V200) {
            GeraICMSUFDest();
        }
    }

private:
    // ---- shared pieces ----

    static QString NomeLeiaute() {
        return V400 ? QStringLiteral("4.00") : V310 ? QStringLiteral("3.10") : QStringLiteral("2.00");
    }

    // The number comes from the det element, so nItem must be set before the taxes are generated.
    // Being noreturn, it can close a branch of a function that has to return a value.
    [[noreturn]] void Falha(const QString& texto) const {
        throw Exception(QStringLiteral("Item %1: %2").arg(det_.Get_nItem(), texto));
    }

    auto ICMS() const { return det_.Get_imposto().Get_ICMS(); }

    // Any one of the four makes the item a service, so a service code with zero values is enough
    // to replace the ICMS group by ISSQN.
    bool ItemDeServico() const {
        const TISSQN& s = *imposto_.ISSQN;
        return Diferente(s.vBC) || Diferente(s.vISSQN) || !s.cListServ.isEmpty() || !s.cSitTrib.isEmpty();
    }

    // False exactly for an interstate sale to a final consumer who is not an ICMS contributor, as
    // the document already written says; such an operation carries no FCP in its ICMS groups.
    bool OperacaoSemDifal() const {
        // With idDest 2, indFinal 1 and indIEDest 9 the result is false, and an item with vFCP
        // 5.00 gets no FCP in its ICMS group. Changing any one of the three makes it true.
        const auto infNFe = nfeProc_.Get_NFe().Get_infNFe();
        const auto ide = infNFe.Get_ide();
        return ide.Get_idDest() != QLatin1String("2") || ide.Get_indFinal() != QLatin1String("1") ||
               infNFe.Get_dest().Get_indIEDest() != QLatin1String("9");
    }

    // Constantly false before 4.00. The FCP of the ST is not subject to this rule: TrioFCPST looks
    // at its amount alone.
    bool ComFCP() const {
        if constexpr (V400) {
            return icms_.vFCP > 0 && OperacaoSemDifal();
        }
        return false;
    }

    bool ComFCPSTRetido() const {
        if constexpr (V400) {
            return icms_.vFCPSTRet > 0 && OperacaoSemDifal();
        }
        return false;
    }

    // Needs both an effective ICMS value and a final consumer. The flag is taken from the invoice
    // here, not from the written ide.
    bool Efetivo() const {
        return icms_.vICMSEfet > 0 && nota_.Identificacao->indFinal == QLatin1String("1");
    }

    // The reason and the amount must both be present; one without the other is not written.
    bool ComDesoneracao() const { return !icms_.motDesICMS.isEmpty() && icms_.vICMSDeson > 0; }

    // The position of a value in the enumeration is the code written, so reordering
    // TModDetBaseCalculoICMS would change the documents. The same holds for modBCST.
    static QString CodigoModBC(TModDetBaseCalculoICMS modBC) { return QString::number(int(modBC)); }

    // Layouts before 4.00 have no code for the operation value; the element is required, so such
    // a mode cannot be written there.
    QString CodigoModBCST() const {
        // Raising stops the document instead of writing an ordinal which these layouts would not
        // know.
        if constexpr (!V400) {
            if (icms_.modBCST == msValorOperacao) {
                Falha(QStringLiteral("a modalidade da base de cálculo do ICMS ST \"valor da operação\" não "
                                     "existe no leiaute %1.")
                          .arg(NomeLeiaute()));
            }
        }
        return QString::number(int(icms_.modBCST));
    }

    // A template because each ICMS group has its own type in the bindings; the shared pieces below
    // are templates for the same reason.
    template <class G>
    void OrigCST(const G& g) const {
        g.Set_orig(icms_.orig);
        g.Set_CST(icms_.CST);
    }

    // The invoice has one field for both codes, so the CSOSN comes from icms_.CST.
    template <class G>
    void OrigCSOSN(const G& g) const {
        g.Set_orig(icms_.orig);
        g.Set_CSOSN(icms_.CST);
    }

    // Writes the three values unconditionally, zeros included. Groups with a reduction between the
    // base and the rate, such as ICMS90, write them one by one to keep their order.
    template <class G>
    void ICMSProprio(const G& g) const {
        g.Set_vBC(Valor(icms_.vBC));
        g.Set_pICMS(Valor(icms_.pICMS));
        g.Set_vICMS(Valor(icms_.vICMS));
    }

    // The setters are not guarded by if constexpr, so callers must be: a call from code compiled
    // for an older layout would need elements that its groups may lack.
    template <class G>
    void TrioFCP(const G& g) const {
        if (ComFCP()) {
            g.Set_vBCFCP(Valor(icms_.vBCFCP));
            g.Set_pFCP(Valor(icms_.pFCP));
            g.Set_vFCP(Valor(icms_.vFCP));
        }
    }

    // Guards itself, so it can be called from any layout and does nothing before 4.00.
    template <class G>
    void TrioFCPST(const G& g) const {
        if constexpr (V400) {
            if (icms_.vFCPST > 0) {
                g.Set_vBCFCPST(Valor(icms_.vBCFCPST));
                g.Set_pFCPST(Valor(icms_.pFCPST));
                g.Set_vFCPST(Valor(icms_.vFCPST));
            }
        }
    }

    // Like TrioFCP it leaves the guard to its callers, which all call it inside a 4.00 branch.
    template <class G>
    void TrioFCPSTRetido(const G& g) const {
        if (ComFCPSTRetido()) {
            g.Set_vBCFCPSTRet(Valor(icms_.vBCFCPSTRet));
            g.Set_pFCPSTRet(Valor(icms_.pFCPSTRet));
            g.Set_vFCPSTRet(Valor(icms_.vFCPSTRet));
        }
    }

    // Writes four values whatever they are; the callers ask Efetivo() first.
    template <class G>
    void QuatroEfetivo(const G& g) const {
        g.Set_pRedBCEfet(Valor(icms_.pRedBCEfet));
        g.Set_vBCEfet(Valor(icms_.vBCEfet));
        g.Set_pICMSEfet(Valor(icms_.pICMSEfet));
        g.Set_vICMSEfet(Valor(icms_.vICMSEfet));
    }

    // modBCST with the margin and reduction when positive, then base, rate and value of the ST.
    template <class G>
    void BlocoST(const G& g) const {
        // For the layouts before 4.00 this first line may raise, through CodigoModBCST. ICMS10
        // does not use this block, because there the same mode has a code to go by.
        g.Set_modBCST(CodigoModBCST());
        if (icms_.pMVAST > 0) {
            g.Set_pMVAST(Valor(icms_.pMVAST));
        }
        if (icms_.pRedBCST > 0) {
            g.Set_pRedBCST(Valor(icms_.pRedBCST));
        }
        g.Set_vBCST(Valor(icms_.vBCST));
        g.Set_pICMSST(Valor(icms_.pICMSST));
        g.Set_vICMSST(Valor(icms_.vICMSST));
    }

    // The relieved ICMS with its reason; layout 2.00 has no place for it in these groups.
    template <class G>
    void Desoneracao(const G& g) const {
        // The amount and its reason go together. The indicator for deducting the relief exists
        // here only for 4.00, and only when the model fills it.
        if constexpr (!V200) {
            if (ComDesoneracao()) {
                g.Set_vICMSDeson(Valor(icms_.vICMSDeson));
                g.Set_motDesICMS(icms_.motDesICMS);
                if constexpr (V400) {
                    if (!icms_.indDeduzDeson.isEmpty()) {
                        g.Set_indDeduzDeson(icms_.indDeduzDeson);
                    }
                }
            }
        }
    }

    // A model without the substitute's own ICMS lends its effective ICMS: vICMSSubstituto 0 and
    // vICMSEfet 36 give "36.00".
    QString ICMSSubstituto() const {
        return Valor(icms_.vICMSSubstituto > 0 ? icms_.vICMSSubstituto : icms_.vICMSEfet);
    }

    // ---- ICMS ----

    void GeraICMS() {
        // Only CRT 3 reads the field as a CST. Any other value, an empty one included, has it read
        // as a CSOSN, so a wrong CRT usually ends in an error about an unknown code.
        if (nota_.Emitente->CRT == QLatin1String("3")) {
            GeraICMSNormal();
        } else {
            GeraICMSSimples();
        }
    }

    // Each code leads to one group, except that CST 10 and 90 go to the sharing group when the
    // invoice asks for it in 4.00, and CST 60 depends on the product. A code with no group raises,
    // since leaving the ICMS out would go unnoticed.
    void GeraICMSNormal() {
        const QString& cst = icms_.CST;
        if (cst == QLatin1String("00")) {
            GeraICMS00();
        } else if (cst == QLatin1String("10")) {
            // A plain if, so the call is compiled for every layout; GeraICMSPart therefore holds
            // its whole body in an if constexpr.
            if (V400 && nota_.GeraICMSPART) {
                GeraICMSPart();
            } else {
                GeraICMS10();
            }
        } else if (cst == QLatin1String("20")) {
            GeraICMS20();
        } else if (cst == QLatin1String("30")) {
            GeraICMS30();
        } else if (Um(cst, {"40", "41", "50"})) {
            GeraICMS40();
        } else if (cst == QLatin1String("51")) {
            GeraICMS51();
        } else if (cst == QLatin1String("60")) {
            // The product code is wrapped in commas before the search: "210203001" is looked up as
            // ",210203001," and found, while a part of it is not. An empty code becomes ",,",
            // which does not occur in the list, and goes to ICMS60.
            if (V400 && CodigosANPGrupoICMSST.contains(QLatin1Char(',') + Trim(produto_.cProdANP) +
                                                       QLatin1Char(','))) {
                GeraICMSST();
            } else {
                GeraICMS60();
            }
        } else if (cst == QLatin1String("70")) {
            GeraICMS70();
        } else if (cst == QLatin1String("90")) {
            if (V400 && nota_.GeraICMSPART) {
                GeraICMSPart();
            } else {
                GeraICMS90();
            }
        } else if (V400 && Um(cst, {"02", "15", "53", "61"})) {
            Falha(
                QStringLiteral("o ICMS monofásico (CST %1) pede a quantidade tributada e a alíquota ad rem, "
                               "que a nota não guarda.")
                    .arg(cst));
        } else {
            // In 3.10 and 2.00 the codes 02, 15, 53 and 61 end here too, as the branch above is
            // for 4.00 alone.
            Falha(
                QStringLiteral("o CST \"%1\" do ICMS não tem grupo no leiaute %2.").arg(cst, NomeLeiaute()));
        }
    }

    void GeraICMS00() {
        const auto g = ICMS().Get_ICMS00();
        OrigCST(g);
        g.Set_modBC(CodigoModBC(icms_.modBC));
        ICMSProprio(g);
        // This group takes the FCP rate and value without a base of their own, which is why
        // TrioFCP does not serve it.
        if constexpr (V400) {
            if (ComFCP()) {
                g.Set_pFCP(Valor(icms_.pFCP));
                g.Set_vFCP(Valor(icms_.vFCP));
            }
        }
    }

    // The ST part is written out here instead of calling BlocoST, because the older layouts accept
    // the operation-value mode in this group while BlocoST would raise. In 4.00 the own FCP goes
    // between the ICMS and the ST.
    void GeraICMS10() {
        const auto g = ICMS().Get_ICMS10();
        OrigCST(g);
        g.Set_modBC(CodigoModBC(icms_.modBC));
        ICMSProprio(g);
        if constexpr (V400) {
            TrioFCP(g);
            g.Set_modBCST(CodigoModBCST());
        } else {
            // Before 4.00 this group writes the operation value as code 0.
            g.Set_modBCST(icms_.modBCST == msValorOperacao ? QStringLiteral("0")
                                                           : QString::number(int(icms_.modBCST)));
        }
        if (icms_.pMVAST > 0) {
            g.Set_pMVAST(Valor(icms_.pMVAST));
        }
        if (icms_.pRedBCST > 0) {
            g.Set_pRedBCST(Valor(icms_.pRedBCST));
        }
        g.Set_vBCST(Valor(icms_.vBCST));
        g.Set_pICMSST(Valor(icms_.pICMSST));
        g.Set_vICMSST(Valor(icms_.vICMSST));
        TrioFCPST(g);
    }

    // The sharing group of CST 10 and 90 (layout 4.00): the share of the operation's own base is
    // computed, and the ST goes to the recipient's state.
    void GeraICMSPart() {
        // Empty for the older layouts; the run-time conditions in GeraICMSNormal keep them from
        // getting here.
        if constexpr (V400) {
            const auto g = ICMS().Get_ICMSPart();
            OrigCST(g);
            g.Set_modBC(CodigoModBC(icms_.modBC));
            g.Set_vBC(Valor(icms_.vBC));
            if (icms_.pRedBC > 0) {
                g.Set_pRedBC(Valor(icms_.pRedBC));
            }
            g.Set_pICMS(Valor(icms_.pICMS));
            g.Set_vICMS(Valor(icms_.vICMS));
            BlocoST(g);
            TrioFCPST(g);
            // The own base as a percentage of the ST base: 60.00 over 80.00 gives "75.00". The
            // test also keeps a zero ST base out of the division.
            g.Set_pBCOp(icms_.vBC > 0 && icms_.vBCST > 0 ? Valor(icms_.vBC / icms_.vBCST * 100)
                                                         : QStringLiteral("0.00"));
            g.Set_UFST(nota_.Destinatario->enderDest->UF);
        }
    }

    void GeraICMS20() {
        const auto g = ICMS().Get_ICMS20();
        OrigCST(g);
        g.Set_modBC(CodigoModBC(icms_.modBC));
        // The reduction is written even when zero in this group and in ICMS70, whereas ICMS90 and
        // ICMSPart write it only when positive.
        g.Set_pRedBC(Valor(icms_.pRedBC));
        ICMSProprio(g);
        if constexpr (V400) {
            TrioFCP(g);
        }
        if constexpr (!V200) {
            if (ComDesoneracao()) {
                g.Set_vICMSDeson(Valor(icms_.vICMSDeson));
                g.Set_motDesICMS(icms_.motDesICMS);
            }
        }
    }

    void GeraICMS30() {
        const auto g = ICMS().Get_ICMS30();
        OrigCST(g);
        BlocoST(g);
        TrioFCPST(g);
        Desoneracao(g);
    }

    // Serves CST 40, 41 and 50, which have no base or rate; beyond the origin and the code there
    // is just the relief, when the model has one.
    void GeraICMS40() {
        const auto g = ICMS().Get_ICMS40();
        OrigCST(g);
        if constexpr (V200) {
            // Layout 2.00 carries the relieved amount in its vICMS.
            if (ComDesoneracao()) {
                g.Set_vICMS(Valor(icms_.vICMSDeson));
                g.Set_motDesICMS(icms_.motDesICMS);
            }
        } else {
            Desoneracao(g);
        }
    }

    // The deferral group, where most values are optional. In 4.00 pRedBC and vICMS are always
    // written and the others when positive; in the older layouts only modBC is certain, so a fully
    // deferred item may hold little more than its codes.
    void GeraICMS51() {
        const auto g = ICMS().Get_ICMS51();
        OrigCST(g);
        g.Set_modBC(CodigoModBC(icms_.modBC));
        if constexpr (V400) {
            g.Set_pRedBC(Valor(icms_.pRedBC));
            if (!produto_.CodBenefFiscalRBC.isEmpty()) {
                g.Set_cBenefRBC(produto_.CodBenefFiscalRBC);
            }
            if (icms_.vBC > 0) {
                g.Set_vBC(Valor(icms_.vBC));
            }
            if (icms_.pICMS > 0) {
                g.Set_pICMS(Valor(icms_.pICMS));
            }
            if (icms_.vICMSOp > 0) {
                g.Set_vICMSOp(Valor(icms_.vICMSOp));
            }
            if (icms_.pDif > 0) {
                g.Set_pDif(Valor(icms_.pDif));
            }
            if (icms_.vICMSDif > 0) {
                g.Set_vICMSDif(Valor(icms_.vICMSDif));
            }
            g.Set_vICMS(Valor(icms_.vICMS));
            // The FCP's own deferral sits inside this test and needs a positive pFCPDif: an item
            // without FCP shows no deferral of it either.
            if (ComFCP()) {
                g.Set_vBCFCP(Valor(icms_.vBCFCP));
                g.Set_pFCP(Valor(icms_.pFCP));
                g.Set_vFCP(Valor(icms_.vFCP));
                if (icms_.pFCPDif > 0) {
                    g.Set_pFCPDif(Valor(icms_.pFCPDif));
                    g.Set_vFCPDif(Valor(icms_.vFCPDif));
                    g.Set_vFCPEfet(Valor(icms_.vFCPEfet));
                }
            }
        } else {
            if (icms_.pRedBC > 0) {
                g.Set_pRedBC(Valor(icms_.pRedBC));
            }
            if (icms_.vBC > 0) {
                g.Set_vBC(Valor(icms_.vBC));
            }
            if (icms_.pICMS > 0) {
                g.Set_pICMS(Valor(icms_.pICMS));
            }
            if (icms_.vICMS > 0) {
                g.Set_vICMS(Valor(icms_.vICMS));
            }
        }
    }

    // CST 60 of a listed fuel (layout 4.00): the ST retained earlier, its FCP and the destination ST.
    void GeraICMSST() {
        // Unlike ICMS60, this group keeps the retained values when there are effective ones, and
        // writes both. The destination values go in between, even at zero.
        if constexpr (V400) {
            const auto g = ICMS().Get_ICMSST();
            OrigCST(g);
            g.Set_vBCSTRet(Valor(icms_.vBCSTRet));
            g.Set_pST(Valor(icms_.pST));
            g.Set_vICMSSubstituto(ICMSSubstituto());
            g.Set_vICMSSTRet(Valor(icms_.vICMSSTRet));
            TrioFCPSTRetido(g);
            g.Set_vBCSTDest(Valor(icms_.vBCSTDest));
            g.Set_vICMSSTDest(Valor(icms_.vICMSSTDest));
            if (Efetivo()) {
                QuatroEfetivo(g);
            }
        }
    }

    void GeraICMS60() {
        const auto g = ICMS().Get_ICMS60();
        OrigCST(g);
        if constexpr (V400) {
            // Taken once because it decides twice: the retained ST is written when it is false and
            // the effective ICMS when it is true, so the group has one or the other. The retained
            // FCP stands between the two and may go with either.
            const bool efetivo = Efetivo();
            if (!efetivo) {
                g.Set_vBCSTRet(Valor(icms_.vBCSTRet));
                g.Set_pST(Valor(icms_.pST));
                g.Set_vICMSSubstituto(ICMSSubstituto());
                g.Set_vICMSSTRet(Valor(icms_.vICMSSTRet));
            }
            TrioFCPSTRetido(g);
            if (efetivo) {
                QuatroEfetivo(g);
            }
        } else {
            g.Set_vBCSTRet(Valor(icms_.vBCSTRet));
            g.Set_vICMSSTRet(Valor(icms_.vICMSSTRet));
        }
    }

    // Joins the reduced base of ICMS20 with the ST of ICMS30: own ICMS, its FCP, the ST block, the
    // FCP of the ST and the relief, in this order.
    void GeraICMS70() {
        const auto g = ICMS().Get_ICMS70();
        OrigCST(g);
        g.Set_modBC(CodigoModBC(icms_.modBC));
        g.Set_pRedBC(Valor(icms_.pRedBC));
        ICMSProprio(g);
        if constexpr (V400) {
            TrioFCP(g);
        }
        BlocoST(g);
        TrioFCPST(g);
        Desoneracao(g);
    }

    void GeraICMS90() {
        const auto g = ICMS().Get_ICMS90();
        OrigCST(g);
        g.Set_modBC(CodigoModBC(icms_.modBC));
        // The base is separated from the rate and value because the reduction, when there is one,
        // goes after it.
        g.Set_vBC(Valor(icms_.vBC));
        if (icms_.pRedBC > 0) {
            g.Set_pRedBC(Valor(icms_.pRedBC));
        }
        g.Set_pICMS(Valor(icms_.pICMS));
        g.Set_vICMS(Valor(icms_.vICMS));
        if constexpr (V400) {
            TrioFCP(g);
        }
        BlocoST(g);
        TrioFCPST(g);
        Desoneracao(g);
    }

    // ---- ICMS of the Simples Nacional (the CSOSN is held in TIcms.CST) ----

    void GeraICMSSimples() {
        // Group 102 also serves 103, 300 and 400, which differ only in the code, and group 202
        // serves 203. Group 201 is the same ST as 202 with the credit added. Any other code
        // raises.
        const QString& csosn = icms_.CST;
        if (csosn == QLatin1String("101")) {
            GeraICMSSN101();
        } else if (Um(csosn, {"102", "103", "300", "400"})) {
            const auto g = ICMS().Get_ICMSSN102();
            OrigCSOSN(g);
        } else if (csosn == QLatin1String("201")) {
            const auto g = ICMS().Get_ICMSSN201();
            STSimples(g);
            CreditoSN(g);
        } else if (Um(csosn, {"202", "203"})) {
            STSimples(ICMS().Get_ICMSSN202());
        } else if (csosn == QLatin1String("500")) {
            GeraICMSSN500();
        } else if (csosn == QLatin1String("900")) {
            GeraICMSSN900();
        } else {
            Falha(QStringLiteral("o CSOSN \"%1\" não tem grupo no leiaute %2.").arg(csosn, NomeLeiaute()));
        }
    }

    // Writes both credit values without a test; whether there is a credit is for the caller to
    // decide.
    template <class G>
    void CreditoSN(const G& g) const {
        g.Set_pCredSN(Valor(icms_.pCredSN));
        g.Set_vCredICMSSN(Valor(icms_.vCredICMSSN));
    }

    // orig, CSOSN and the ST of the groups 201 and 202.
    template <class G>
    void STSimples(const G& g) const {
        // The base FCP is not written for these codes; TrioFCPST adds that of the ST, in 4.00 and
        // when positive.
        OrigCSOSN(g);
        g.Set_modBCST(CodigoModBCST());
        g.Set_vBCST(Valor(icms_.vBCST));
        g.Set_pICMSST(Valor(icms_.pICMSST));
        g.Set_vICMSST(Valor(icms_.vICMSST));
        TrioFCPST(g);
    }

    // The credit has its own fields; a model that left them empty carries it in pICMS and vICMS.
    void GeraICMSSN101() {
        const auto g = ICMS().Get_ICMSSN101();
        OrigCSOSN(g);
        // One filled credit field is enough to use both. With both zero, a pICMS of 1.86 and a
        // vICMS of 3.72 are written as pCredSN "1.86" and vCredICMSSN "3.72".
        if (icms_.pCredSN != 0 || icms_.vCredICMSSN != 0) {
            CreditoSN(g);
        } else {
            g.Set_pCredSN(Valor(icms_.pICMS));
            g.Set_vCredICMSSN(Valor(icms_.vICMS));
        }
    }

    // The older layouts take just the retained base and value. In 4.00 pST and the substitute's
    // ICMS go between those two, so the one block for 4.00 cannot be merged with the other.
    void GeraICMSSN500() {
        const auto g = ICMS().Get_ICMSSN500();
        OrigCSOSN(g);
        g.Set_vBCSTRet(Valor(icms_.vBCSTRet));
        if constexpr (V400) {
            g.Set_pST(Valor(icms_.pST));
            g.Set_vICMSSubstituto(
                Valor(icms_.vICMSSubstituto != 0 ? icms_.vICMSSubstituto : icms_.vICMSEfet));
        }
        g.Set_vICMSSTRet(Valor(icms_.vICMSSTRet));
        if constexpr (V400) {
            TrioFCPSTRetido(g);
            if (Efetivo()) {
                QuatroEfetivo(g);
            }
        }
    }

    // With an own base the group has the ICMS of the operation and, when there is one, the ST;
    // without, it has the ST block always. The credit follows the ST or its own values.
    void GeraICMSSN900() {
        const auto g = ICMS().Get_ICMSSN900();
        OrigCSOSN(g);
        // With vBC 0 the group has the ST and the credit, even if all zero. With vBC 100, no ST
        // base and no credit, it has the own ICMS alone. With vBC 100 and vBCST 140 it has all
        // three.
        const bool comBase = icms_.vBC > 0;
        if (comBase) {
            g.Set_modBC(CodigoModBC(icms_.modBC));
            ICMSProprio(g);
        }
        const bool comST = !comBase || icms_.vBCST > 0;
        if (comST) {
            g.Set_modBCST(CodigoModBCST());
            g.Set_vBCST(Valor(icms_.vBCST));
            g.Set_pICMSST(Valor(icms_.pICMSST));
            g.Set_vICMSST(Valor(icms_.vICMSST));
            TrioFCPST(g);
        }
        if (comST || icms_.pCredSN != 0 || icms_.vCredICMSSN != 0) {
            CreditoSN(g);
        }
    }

    // ---- IPI and II ----

    void GeraIPI() {
        // Decides in three steps: whether the tax is due, whether the code has a group, and which
        // of IPITrib and IPINT takes it. The closing totals later add up the vIPI written here, so
        // an item that leaves early or goes to IPINT adds nothing to the invoice's IPI.
        const TIPI& ipi = *imposto_.IPI;
        const QString& cst = ipi.CST;
        const bool importacao = produto_.CFOP.startsWith(u'3');
        // Due in three ways: a value with a code, an import, or a code that must be stated even
        // without a value. CST 99 with vIPI 0 on a domestic sale is none of these and gets no
        // group, while CST 50 with the same zero does.
        const bool devido = (!Vazio(cst) && ipi.vIPI != 0) || importacao ||
                            Um(cst, {"01", "02", "03", "04", "51", "52", "53", "54", "55", "50"});
        // Without a CST there is no variant to write, and the group is optional.
        if (!devido || Vazio(cst)) {
            return;
        }
        const bool tributado = Um(cst, {"00", "49", "50", "99"});
        // Checked before Get_IPI, so an unknown code raises before the group is touched.
        if (!tributado && !Um(cst, {"01", "02", "03", "04", "05", "51", "52", "53", "54", "55"})) {
            Falha(QStringLiteral("o CST \"%1\" do IPI não tem grupo no leiaute %2.").arg(cst, NomeLeiaute()));
        }
        const auto g = det_.Get_imposto().Get_IPI();
        if constexpr (!V400) {
            if (!ipi.clEnq.isEmpty()) {
                g.Set_clEnq(ipi.clEnq);
            }
        }
        if (!ipi.CNPJProd.isEmpty()) {
            g.Set_CNPJProd(ipi.CNPJProd);
        }
        if (!ipi.cSelo.isEmpty()) {
            g.Set_cSelo(ipi.cSelo);
        }
        if (ipi.qSelo > 0) {
            // The number of seals is written without decimals.
            g.Set_qSelo(FormatFloat(QStringLiteral("0"), ipi.qSelo, FormatoXML()));
        }
        // The element is written in every case, with "999" where the model has no code.
        g.Set_cEnq(ipi.cEnq.isEmpty() ? QStringLiteral("999") : ipi.cEnq);
        // The four taxed codes carry base, rate and value; the others state just their code.
        if (tributado) {
            const auto trib = g.Get_IPITrib();
            trib.Set_CST(cst);
            trib.Set_vBC(Valor(ipi.vBC));
            trib.Set_pIPI(Valor(ipi.pIPI));
            trib.Set_vIPI(Valor(ipi.vIPI));
        } else {
            g.Get_IPINT().Set_CST(cst);
        }
    }

    // Import duty: due with a value or on an import; the schema gives a service item no II group.
    void GeraII(bool servico) {
        const TII& ii = *imposto_.II;
        if (servico) {
            // Raised rather than dropped, since the duty would otherwise vanish from the document
            // without notice.
            if (ii.vII != 0) {
                Falha(QStringLiteral("um item de serviço (ISSQN) não leva o imposto de importação."));
            }
            return;
        }
        // An import of goods gets the group even when the duty is zero, and then shows zeros.
        if (ii.vII == 0 && !produto_.CFOP.startsWith(u'3')) {
            return;
        }
        const auto g = det_.Get_imposto().Get_II();
        g.Set_vBC(Valor(ii.vBC));
        g.Set_vDespAdu(Valor(ii.vDespAdu));
        g.Set_vII(Valor(ii.vII));
        g.Set_vIOF(Valor(ii.vIOF));
    }

    // ---- PIS and COFINS ----

    void GeraPIS() {
        // A blank CST leaves the whole group out. Otherwise the variant decides which elements
        // exist: rate, quantity, the code alone, or the "other" form that may go by either.
        const TPIS& pis = *imposto_.Pis;
        if (Vazio(pis.CST)) {
            return;
        }
        const auto grupo = det_.Get_imposto().Get_PIS();
        switch (Variante(pis.CST)) {
            case VariantePISCOFINS::Aliq: {
                const auto g = grupo.Get_PISAliq();
                g.Set_CST(pis.CST);
                g.Set_vBC(Valor(pis.vBC));
                g.Set_pPIS(Valor(pis.pPIS));
                g.Set_vPIS(Valor(pis.vPIS));
                break;
            }
            case VariantePISCOFINS::Qtde: {
                const auto g = grupo.Get_PISQtde();
                g.Set_CST(pis.CST);
                // The quantity and the rate per unit take four decimals; the tax itself stays with
                // two.
                g.Set_qBCProd(Quantidade(pis.qBCProd));
                g.Set_vAliqProd(Quantidade(pis.vAliqProd));
                g.Set_vPIS(Valor(pis.vPIS));
                break;
            }
            case VariantePISCOFINS::NT:
                grupo.Get_PISNT().Set_CST(pis.CST);
                break;
            case VariantePISCOFINS::NTGenerico:
                // The model's code is not written here: one that the rules do not know is stated
                // as 04, without values.
                grupo.Get_PISNT().Set_CST(QStringLiteral("04"));
                break;
            case VariantePISCOFINS::Outr: {
                const auto g = grupo.Get_PISOutr();
                g.Set_CST(pis.CST);
                // The form is one or the other, never a mix: a nonzero base or rate keeps the rate
                // form even if a quantity is filled too.
                if (PorQuantidade(pis.vBC, pis.pPIS, pis.qBCProd, pis.vAliqProd)) {
                    g.Set_qBCProd(Quantidade(pis.qBCProd));
                    g.Set_vAliqProd(Quantidade(pis.vAliqProd));
                } else {
                    g.Set_vBC(Valor(pis.vBC));
                    g.Set_pPIS(Valor(pis.pPIS));
                }
                g.Set_vPIS(Valor(pis.vPIS));
                break;
            }
        }
    }

    void GeraPISST() {
        const TPISST& st = *imposto_.PisST;
        // This group has no CST to go by, so its values decide. All five must be within 0.001 of
        // zero for it to be left out.
        if (!Diferente(st.vBC) && !Diferente(st.pPIS) && !Diferente(st.vPIS) && !Diferente(st.qBCProd) &&
            !Diferente(st.vAliqProd)) {
            return;
        }
        const auto g = det_.Get_imposto().Get_PISST();
        if (PorQuantidade(st.vBC, st.pPIS, st.qBCProd, st.vAliqProd)) {
            g.Set_qBCProd(Quantidade(st.qBCProd));
            g.Set_vAliqProd(Quantidade(st.vAliqProd));
        } else {
            g.Set_vBC(Valor(st.vBC));
            g.Set_pPIS(Valor(st.pPIS));
        }
        g.Set_vPIS(Valor(st.vPIS));
        if constexpr (V400) {
            // Depends on a switch of the invoice, so that documents without it keep the group as
            // it was.
            if (nota_.GeraIndSomaPISCOFINSST) {
                g.Set_indSomaPISST(st.indSomaPISST);
            }
        }
    }

    void GeraCOFINS() {
        // Follows GeraPIS step by step with the COFINS fields, sharing Variante and PorQuantidade.
        // A change of rule in one of the two belongs in the other as well.
        const TCOFINS& cofins = *imposto_.Cofins;
        if (Vazio(cofins.CST)) {
            return;
        }
        const auto grupo = det_.Get_imposto().Get_COFINS();
        switch (Variante(cofins.CST)) {
            case VariantePISCOFINS::Aliq: {
                const auto g = grupo.Get_COFINSAliq();
                g.Set_CST(cofins.CST);
                g.Set_vBC(Valor(cofins.vBC));
                g.Set_pCOFINS(Valor(cofins.pCOFINS));
                g.Set_vCOFINS(Valor(cofins.vCOFINS));
                break;
            }
            case VariantePISCOFINS::Qtde: {
                const auto g = grupo.Get_COFINSQtde();
                g.Set_CST(cofins.CST);
                g.Set_qBCProd(Quantidade(cofins.qBCProd));
                g.Set_vAliqProd(Quantidade(cofins.vAliqProd));
                g.Set_vCOFINS(Valor(cofins.vCOFINS));
                break;
            }
            case VariantePISCOFINS::NT:
                grupo.Get_COFINSNT().Set_CST(cofins.CST);
                break;
            case VariantePISCOFINS::NTGenerico:
                grupo.Get_COFINSNT().Set_CST(QStringLiteral("04"));
                break;
            case VariantePISCOFINS::Outr: {
                const auto g = grupo.Get_COFINSOutr();
                g.Set_CST(cofins.CST);
                if (PorQuantidade(cofins.vBC, cofins.pCOFINS, cofins.qBCProd, cofins.vAliqProd)) {
                    g.Set_qBCProd(Quantidade(cofins.qBCProd));
                    g.Set_vAliqProd(Quantidade(cofins.vAliqProd));
                } else {
                    g.Set_vBC(Valor(cofins.vBC));
                    g.Set_pCOFINS(Valor(cofins.pCOFINS));
                }
                g.Set_vCOFINS(Valor(cofins.vCOFINS));
                break;
            }
        }
    }

    void GeraCOFINSST() {
        const TCOFINSST& st = *imposto_.CofinsST;
        // The same test of five values as in GeraPISST.
        if (!Diferente(st.vBC) && !Diferente(st.pCOFINS) && !Diferente(st.vCOFINS) &&
            !Diferente(st.qBCProd) && !Diferente(st.vAliqProd)) {
            return;
        }
        const auto g = det_.Get_imposto().Get_COFINSST();
        if (PorQuantidade(st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd)) {
            g.Set_qBCProd(Quantidade(st.qBCProd));
            g.Set_vAliqProd(Quantidade(st.vAliqProd));
        } else {
            g.Set_vBC(Valor(st.vBC));
            g.Set_pCOFINS(Valor(st.pCOFINS));
        }
        g.Set_vCOFINS(Valor(st.vCOFINS));
        if constexpr (V400) {
            if (nota_.GeraIndSomaPISCOFINSST) {
                g.Set_indSomaCOFINSST(st.indSomaCOFINSST);
            }
        }
    }

    // ---- ISSQN ----

    // The whole group of a service item at once, in schema order: the deduction of a service with
    // values comes right after cListServ, and layout 2.00 states the situation by the tax value.
    void GeraISSQN() {
        const TISSQN& s = *imposto_.ISSQN;
        const auto g = det_.Get_imposto().Get_ISSQN();
        // Separates a service with amounts from one recognised by its codes alone. It governs the
        // situation code of 2.00 and the deduction of the later layouts.
        const bool comValores = Diferente(s.vBC) || Diferente(s.vISSQN);
        g.Set_vBC(Valor(s.vBC));
        g.Set_vAliq(Valor(s.vAliq));
        g.Set_vISSQN(Valor(s.vISSQN));
        // The municipality is a number in the model and is padded to seven digits.
        g.Set_cMunFG(FormatFloat(QStringLiteral("0000000"), s.cMunFG, FormatoXML()));
        g.Set_cListServ(s.cListServ);
        if constexpr (V200) {
            // Without values the model's own code is used. With them the tax decides: a base of
            // 100 with a tax of 5 gives "N", and the same base with a tax of 0 gives "I".
            g.Set_cSitTrib(!comValores     ? s.cSitTrib
                           : s.vISSQN != 0 ? QStringLiteral("N")
                                           : QStringLiteral("I"));
        } else {
            if (comValores && s.vDeducao > 0) {
                g.Set_vDeducao(Valor(s.vDeducao));
            }
            if constexpr (V400) {
                if (Diferente(s.vISSRet)) {
                    g.Set_vISSRet(Valor(s.vISSRet));
                }
            }
            // Zero means that the model does not say. The issuer's regime then decides: "3" for
            // CRT 1 and "1" for the others.
            if (s.indISS != 0) {
                g.Set_indISS(QString::number(s.indISS));
            } else {
                g.Set_indISS(nota_.Emitente->CRT == QLatin1String("1") ? QStringLiteral("3")
                                                                       : QStringLiteral("1"));
            }
            // Required by the schema: "1" only when the model says so.
            g.Set_indIncentivo(s.indIncentivo == 1 ? QStringLiteral("1") : QStringLiteral("2"));
        }
    }

    // ---- ICMS due to the destination state ----

    bool DevolucaoEntreEstados() const {
        // Asks the written document for an incoming return between two different states, and the
        // model for a sender's share. Always false before 4.00.
        if constexpr (V400) {
            const auto infNFe = nfeProc_.Get_NFe().Get_infNFe();
            const auto ide = infNFe.Get_ide();
            return ide.Get_tpNF() == QLatin1String("0") && ide.Get_finNFe() == QLatin1String("4") &&
                   infNFe.Get_dest().Get_enderDest().Get_UF() != infNFe.Get_emit().Get_enderEmit().Get_UF() &&
                   Diferente(imposto_.ICMSUFDest->vICMSUFRemet);
        }
        return false;
    }

    void GeraICMSUFDest() {
        // Such a return is kept even when the destination rate and FCP are zero: with a sender's
        // share of 12.00 alone, the group is still written.
        const TICMSUFDest& d = *imposto_.ICMSUFDest;
        if (!Diferente(d.pICMSUFDest) && !Diferente(d.vFCPUFDest) && !DevolucaoEntreEstados()) {
            return;
        }
        const auto g = det_.Get_imposto().Get_ICMSUFDest();
        g.Set_vBCUFDest(Valor(d.vBCUFDest));
        if constexpr (V400) {
            // The one optional element of the group; the others are written even at zero once the
            // group exists.
            if (d.vBCFCPUFDest > 0) {
                g.Set_vBCFCPUFDest(Valor(d.vBCFCPUFDest));
            }
        }
        g.Set_pFCPUFDest(Valor(d.pFCPUFDest));
        g.Set_pICMSUFDest(Valor(d.pICMSUFDest));
        g.Set_pICMSInter(Valor(d.pICMSInter));
        g.Set_pICMSInterPart(Valor(d.pICMSInterPart));
        g.Set_vFCPUFDest(Valor(d.vFCPUFDest));
        g.Set_vICMSUFDest(Valor(d.vICMSUFDest));
        g.Set_vICMSUFRemet(Valor(d.vICMSUFRemet));
    }

    // References to what the caller owns. The document is held as constant but is still read
    // through its getters, while the item is the element being filled.
    const TNfeProc& nfeProc_;
    TDet& det_;
    const TNotaFiscalEletronica& nota_;
    const TProduto& produto_;
    const TImposto& imposto_;
    const TIcms& icms_;
};

// Lets the binding types be deduced from the arguments, so that the callers name the layout alone.
// The writer object lives for this one call.
template <Leiaute L, class TNfeProc, class TDet>
void Gera(const TNfeProc& nfeProc, TDet& det, const TNotaFiscalEletronica& nota, const TProduto& produto) {
    TImpostoItem<L, TNfeProc, TDet>(nfeProc, det, nota, produto).Gera();
}

}  // namespace

namespace NFeEscritaImposto {

// The document and the item must belong together: the writer reads the header from nfeProc and
// writes the taxes into det. The type of nfeProc selects the overload, so a caller written as a
// template needs no test of the layout.
void GeraImposto(const procNFe_v400::IXMLTNfeProc& nfeProc, procNFe_v400::IXMLDet& det,
                 const TNotaFiscalEletronica& nota, const TProduto& produto) {
    Gera<Leiaute::v400>(nfeProc, det, nota, produto);
}

void GeraImposto(const procNFe_v310::IXMLTNfeProc& nfeProc, procNFe_v310::IXMLDet& det,
                 const TNotaFiscalEletronica& nota, const TProduto& produto) {
    Gera<Leiaute::v310>(nfeProc, det, nota, produto);
}

void GeraImposto(const procNFe_v200::IXMLTNfeProc& nfeProc, procNFe_v200::IXMLDet& det,
                 const TNotaFiscalEletronica& nota, const TProduto& produto) {
    Gera<Leiaute::v200>(nfeProc, det, nota, produto);
}

}  // namespace NFeEscritaImposto
