// The closing groups of the NF-e writer: totals, transport, billing and payment, intermediary,
// additional information, export, purchase and the technical contact.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/utils/QORUtilsNumeros.h"
#include "core/utils/QORUtilsTexto.h"
#include "fiscal/nfe/uNFeCodigos.h"
#include "fiscal/nfe/uNFeConversao.h"
#include "fiscal/nfe/uNFeEscrita.h"
#include "fiscal/nfe/uNFeSerializer.h"
#include "platform/text/TextUtils.h"

namespace NFeEscrita {

namespace {

// These names serve the layout tests below. As constants they work in if constexpr and as template
// arguments.
constexpr TLayout v400 = TLayout::v400;
constexpr TLayout v310 = TLayout::v310;
constexpr TLayout v200 = TLayout::v200;

// The layouts hold at most ten contributor's notes.
constexpr int kMaximoObsCont = 10;

// The IPI of the items as their groups carry it, read without adding anything to the document.
double SomaIPIDosItens(pugi::xml_node infNFe) {
    // Reads the nodes directly because the binding's getters may create what they are asked for.
    // In pugixml a missing child gives a null node whose text is empty, so an item without IPI, or
    // with IPINT instead of IPITrib, has no vIPI text to add and needs no test here.
    double soma = 0;
    for (pugi::xml_node det = infNFe.child("det"); det; det = det.next_sibling("det")) {
        const pugi::xml_node vIPI = det.child("imposto").child("IPI").child("IPITrib").child("vIPI");
        soma += NFeConversao::Real(std::string_view(vIPI.text().get()));
    }
    return soma;
}

// Writes the total group: ICMSTot always, ISSQNtot when there are services, retTrib when something
// was retained. The det elements must be in the document already, since the IPI total is added up
// from them. The amounts come from the invoice's own totals, apart from vIPI.
template <TLayout L>
void GeraTotal(const TContexto<L>& c) {
    const auto total = c.InfNFe().Get_total();
    const auto icms = total.Get_ICMSTot();
    const TTotalICMS& t = *c.nota.TotalICMS;
    icms.Set_vBC(Valor(t.vBC));
    icms.Set_vICMS(Valor(t.vICMS));
    // vICMSDeson is written even when zero, while the three destination-state amounts need to
    // differ from zero by more than 0.001.
    if constexpr (L != v200) {
        icms.Set_vICMSDeson(Valor(t.vICMSDeson));
        if (Diferente(t.vFCPUFDest)) {
            icms.Set_vFCPUFDest(Valor(t.vFCPUFDest));
        }
        if (Diferente(t.vICMSUFDest)) {
            icms.Set_vICMSUFDest(Valor(t.vICMSUFDest));
        }
        if (Diferente(t.vICMSUFRemet)) {
            icms.Set_vICMSUFRemet(Valor(t.vICMSUFRemet));
        }
    }
    if constexpr (L == v400) {
        // In 4.00 the FCP totals and vIPIDevol are written even at 0.00, unlike the optional
        // amounts that go through Diferente.
        icms.Set_vFCP(Valor(t.vFCP));
    }
    icms.Set_vBCST(Valor(t.vBCST));
    icms.Set_vST(Valor(t.vST));
    if constexpr (L == v400) {
        icms.Set_vFCPST(Valor(t.vFCPST));
        icms.Set_vFCPSTRet(Valor(t.vFCPSTRet));
    }
    icms.Set_vProd(Valor(t.vProd));
    icms.Set_vFrete(Valor(t.vFrete));
    icms.Set_vSeg(Valor(t.vSeg));
    icms.Set_vDesc(Valor(t.vDesc));
    icms.Set_vII(Valor(t.vII));
    // Taken from the items as written, not from TotalICMS, so that the total agrees with the
    // lines. The item writer may leave out an IPI group or put the item in IPINT, and both carry
    // no vIPI. Items written with 10.00 and 2.35 give 12.35 here.
    icms.Set_vIPI(Valor(SomaIPIDosItens(c.InfNFe().DOMNode())));
    if constexpr (L == v400) {
        icms.Set_vIPIDevol(Valor(t.vIPIDevol));
    }
    icms.Set_vPIS(Valor(t.vPIS));
    icms.Set_vCOFINS(Valor(t.vCOFINS));
    icms.Set_vOutro(Valor(t.vOutro));
    icms.Set_vNF(Valor(t.vNF));
    // The approximate tax burden a received file carries is written back; 2.00 has no room for it.
    if constexpr (L != v200) {
        if (Diferente(t.vTotTrib)) {
            icms.Set_vTotTrib(Valor(t.vTotTrib));
        }
    }

    const TTotalISSQN& s = *c.nota.TotalISSQN;
    // vServ alone decides whether the ISSQN totals exist; the other amounts are looked at inside
    // that test.
    if (Diferente(s.vServ)) {
        const auto issqn = total.Get_ISSQNtot();
        issqn.Set_vServ(Valor(s.vServ));
        if (Diferente(s.vBC)) {
            issqn.Set_vBC(Valor(s.vBC));
        }
        if (Diferente(s.vISS)) {
            issqn.Set_vISS(Valor(s.vISS));
        }
        if (Diferente(s.vPIS)) {
            issqn.Set_vPIS(Valor(s.vPIS));
        }
        if (Diferente(s.vCOFINS)) {
            issqn.Set_vCOFINS(Valor(s.vCOFINS));
        }
        if constexpr (L != v200) {
            // A date of zero means that the model has none, and the issue date stands in for it.
            // The element takes the day without the time.
            issqn.Set_dCompet(Data(s.dCompet != 0 ? s.dCompet : c.nota.Identificacao->dhEmi));
            // Unlike its neighbours this test is one-sided, so a negative deduction is left out.
            if (s.vDeducao > 0.001) {
                issqn.Set_vDeducao(Valor(s.vDeducao));
            }
        }
        if constexpr (L == v400) {
            if (Diferente(s.vISSRet)) {
                issqn.Set_vISSRet(Valor(s.vISSRet));
            }
        }
    }

    const TTotalRetencaoTributos& r = *c.nota.TotalRetencaoTributos;
    // The group is fetched inside each test rather than once up front, so that an invoice without
    // retentions does not gain an empty retTrib.
    const auto retTrib = [&] { return total.Get_retTrib(); };
    if (Diferente(r.vRetPIS)) {
        retTrib().Set_vRetPIS(Valor(r.vRetPIS));
    }
    if (Diferente(r.vRetCOFINS)) {
        retTrib().Set_vRetCOFINS(Valor(r.vRetCOFINS));
    }
    if (Diferente(r.vRetCSLL)) {
        retTrib().Set_vRetCSLL(Valor(r.vRetCSLL));
    }
    if (Diferente(r.vBCIRRF)) {
        retTrib().Set_vBCIRRF(Valor(r.vBCIRRF));
    }
    if (Diferente(r.vIRRF)) {
        retTrib().Set_vIRRF(Valor(r.vIRRF));
    }
    if (Diferente(r.vBCRetPrev)) {
        retTrib().Set_vBCRetPrev(Valor(r.vBCRetPrev));
    }
    if (Diferente(r.vRetPrev)) {
        retTrib().Set_vRetPrev(Valor(r.vRetPrev));
    }
}

// 3.10 knows no own transport of the sender or the recipient: those go as without freight.
template <TLayout L>
QString ModFrete(TModalidadeFrete modalidade) {
    // There is no default label, so a compiler can warn when the enumeration gains a value. A
    // value outside the enumeration ends at the last return and is written as "9", like
    // pcSemFrete.
    switch (modalidade) {
        case pcEmitente:
            return QStringLiteral("0");
        case pcDestinatario:
            return QStringLiteral("1");
        case pcTerceito:
            return QStringLiteral("2");
        case pcProprioRemetente:
            // The sender's own transport gives "9" in 3.10 and "3" in 2.00 and 4.00; the
            // recipient's, below, gives "9" and "4" in the same way.
            return L == v310 ? QStringLiteral("9") : QStringLiteral("3");
        case pcProprioDestinataio:
            return L == v310 ? QStringLiteral("9") : QStringLiteral("4");
        case pcSemFrete:
            break;
    }
    return QStringLiteral("9");
}

// One vol entry, when the volume holds anything.
void GeraVolume(const auto& transp, const TVolume& v) {
    // This test has to come before Add(), which puts the vol element in the document. One filled
    // field is enough: a volume with nothing but qVol 3 gives a vol holding qVol alone.
    if (v.qVol <= 0 && v.esp.isEmpty() && v.marca.isEmpty() && v.nVol.isEmpty() && v.pesoL <= 0 && v.pesoB <= 0 &&
        v.lacres.isEmpty()) {
        return;
    }
    const auto vol = transp.Get_vol().Add();
    if (v.qVol > 0) {
        vol.Set_qVol(QString::number(v.qVol));
    }
    if (!v.esp.isEmpty()) {
        vol.Set_esp(Limpo(v.esp));
    }
    if (!v.marca.isEmpty()) {
        vol.Set_marca(Limpo(v.marca));
    }
    if (!v.nVol.isEmpty()) {
        vol.Set_nVol(v.nVol);
    }
    if (v.pesoL > 0) {
        // Weights go with three decimals, so 12.5 is written as "12.500".
        vol.Set_pesoL(Numero("0.000", v.pesoL));
    }
    if (v.pesoB > 0) {
        vol.Set_pesoB(Numero("0.000", v.pesoB));
    }
    // Each seal gets a lacres entry of its own, in the order of the list.
    for (const QString& lacre : v.lacres) {
        vol.Get_lacres().Add().Set_nLacre(lacre);
    }
}

template <TLayout L>
void GeraTransp(const TContexto<L>& c) {
    const auto transp = c.InfNFe().Get_transp();
    const TFrete& f = *c.nota.Frete;
    // Consumidor() is a run-time question, so this is a plain if and its body has to compile for
    // all three layouts.
    if (L != v200 && c.Consumidor()) {
        transp.Set_modFrete(QStringLiteral("9"));
        return;
    }
    transp.Set_modFrete(ModFrete<L>(f.modFrete));
    // Reads back the code just written instead of testing the model again, so it follows whatever
    // ModFrete chose. In 3.10 and 4.00 a "9" does not stop here, and a carrier or volumes held by
    // the model are still written.
    if (L == v200 && transp.Get_modFrete() == QLatin1String("9")) {
        return;
    }
    // One filled field opens the carrier group, and each element then has its own test, so a
    // carrier known by name alone gives a transporta with just xNome.
    if (!f.CNPFCPF().isEmpty() || !f.xNome.Value().isEmpty() || !f.xEnder.Value().isEmpty() ||
        !f.xMun.Value().isEmpty() || !f.UF.isEmpty() || !f.IE.Value().isEmpty()) {
        const auto transporta = transp.Get_transporta();
        // A person's document of eleven digits is a CPF whatever kind the model was given.
        const QString& documento = f.CNPFCPF();
        if (!documento.isEmpty() && f.TipoPessoa != tpOutros) {
            // With tpPessoaFisica the length does not matter and the document goes in CPF. For
            // another kind, eleven characters or fewer mean CPF and more mean CNPJ; tpOutros
            // writes neither.
            if (f.TipoPessoa == tpPessoaFisica || documento.length() <= 11) {
                transporta.Set_CPF(documento);
            } else {
                transporta.Set_CNPJ(documento);
            }
        }
        if (!f.xNome.Value().isEmpty()) {
            transporta.Set_xNome(Limpo(f.xNome));
        }
        if (!f.IE.Value().isEmpty()) {
            transporta.Set_IE(f.IE);
        }
        if (!f.xEnder.Value().isEmpty()) {
            transporta.Set_xEnder(Limpo(f.xEnder));
        }
        if (!f.xMun.Value().isEmpty()) {
            transporta.Set_xMun(Limpo(f.xMun));
        }
        if (!f.UF.isEmpty()) {
            transporta.Set_UF(f.UF);
        }
    }
    if constexpr (L != v200) {
        // The value of the service decides for the whole group. Once it is there, its six elements
        // are all written, zero amounts included.
        if (Diferente(f.vServ)) {
            const auto ret = transp.Get_retTransp();
            ret.Set_vServ(Valor(f.vServ));
            ret.Set_vBCRet(Valor(f.vBCRet));
            ret.Set_pICMSRet(Valor(f.pICMSRet));
            ret.Set_vICMSRet(Valor(f.vICMSRet));
            ret.Set_CFOP(f.CFOP);
            // The municipality code is held as a number and padded with zeros to seven digits.
            ret.Set_cMunFG(Numero("0000000", f.cMunFG));
        }
    }
    // A plate of blanks counts as no vehicle, and then neither UFPlaca nor RNTC is written. The
    // trimmed text serves the test only; the plate goes as the model holds it.
    if (!Trim(f.placa).isEmpty()) {
        const auto veiculo = transp.Get_veicTransp();
        veiculo.Set_placa(f.placa);
        veiculo.Set_UF(f.UFPlaca);
        if (!f.RNTC.isEmpty()) {
            veiculo.Set_RNTC(f.RNTC);
        }
    }
    // The first volume lives in the freight's own fields and the others in OutrosVolumes; both
    // ways pass through GeraVolume, which drops the empty ones. The braces fill TVolume by
    // position, so their order must follow its declaration.
    GeraVolume(transp, {f.qVol, f.esp, f.marca, f.nVol, f.pesoL, f.pesoB, f.lacres});
    for (const TVolume& volume : f.OutrosVolumes) {
        GeraVolume(transp, volume);
    }
}

// Fills a CNPJ up to fourteen characters with zeros. The callers test for an empty CNPJ first, so
// an absent one does not reach the padding.
QString CNPJPreenchido(const QString& cnpj) {
    return PreencheTexto(cnpj, 14, true, QLatin1Char('0'));
}

// Membership in a list, not a range: Entre(3, {2, 14, 15}) is false although 3 lies between 2 and
// 15.
bool Entre(int codigo, std::initializer_list<int> codigos) {
    return std::find(codigos.begin(), codigos.end(), codigo) != codigos.end();
}

// The card group of a 4.00 payment.
void GeraCartao(const auto& detPag, const TTPag& pag, bool vigenciaNT2023004) {
    // Two sets of rules, chosen by vigenciaNT2023004. Under the older one the presence of the
    // card's CNPJ decides what is written; under the newer one the payment code decides first and
    // the model supplies tpIntegra. A payment that fits no branch gets no card element.
    const Tcard& card = *pag.card;
    // Shared by the two branches of the newer rules. The terminal goes along with the receiver's
    // CNPJ and is not written without it.
    const auto recebedor = [&](const auto& xml) {
        if (!card.CNPJReceb.isEmpty()) {
            xml.Set_CNPJReceb(CNPJPreenchido(card.CNPJReceb));
            xml.Set_idTermPag(card.idTermPag);
        }
    };
    // With a CNPJ the payment is written as integrated, "1", whatever its tPag. Without one, only
    // codes 3 and 4 get a card, marked "2" and holding just tBand.
    if (!vigenciaNT2023004) {
        if (!card.CNPJ.isEmpty()) {
            const auto xml = detPag.Get_card();
            xml.Set_tpIntegra(QStringLiteral("1"));
            xml.Set_CNPJ(CNPJPreenchido(card.CNPJ));
            xml.Set_tBand(Numero("00", card.tBand));
            xml.Set_cAut(card.cAut);
        } else if (Entre(pag.tPag, {3, 4})) {
            const auto xml = detPag.Get_card();
            xml.Set_tpIntegra(QStringLiteral("2"));
            xml.Set_tBand(Numero("00", card.tBand));
        }
        return;
    }
    if (Entre(pag.tPag, {3, 4})) {
        const auto xml = detPag.Get_card();
        xml.Set_tpIntegra(QString::number(card.tpIntegra));
        // The CNPJ and the authorization go together or not at all. With a CNPJ, tpIntegra 1 and a
        // cAut but tBand 0, the test fails and the group keeps tpIntegra and tBand "00" alone.
        if (!card.CNPJ.isEmpty() && card.tpIntegra > 0 && !card.cAut.isEmpty() && card.tBand > 0) {
            xml.Set_CNPJ(CNPJPreenchido(card.CNPJ));
            xml.Set_tBand(Numero("00", card.tBand));
            xml.Set_cAut(card.cAut);
        } else {
            xml.Set_tBand(Numero("00", card.tBand));
        }
        recebedor(xml);
    } else if (pag.tPag == 17 && !card.CNPJ.isEmpty() && card.tpIntegra > 0 && !card.cAut.isEmpty()) {
        // For code 17 the group is all or nothing: it exists only with CNPJ, tpIntegra and cAut
        // filled, and it carries no tBand.
        const auto xml = detPag.Get_card();
        xml.Set_tpIntegra(QString::number(card.tpIntegra));
        xml.Set_CNPJ(CNPJPreenchido(card.CNPJ));
        xml.Set_cAut(card.cAut);
        recebedor(xml);
    }
}

// The billing summary a received file carried, written back as it was.
// 4.00 writes every amount, as its own summary does; the older layouts' schemas refuse a zero.
template <TLayout L>
void GeraFatura(const TContexto<L>& c, const TFatura& f) {
    // Fetching fat opens the group whatever the tests below decide, so the callers ask
    // Preenchida() first.
    const auto fat = c.InfNFe().Get_cobr().Get_fat();
    if (!f.nFat.isEmpty()) {
        fat.Set_nFat(f.nFat);
    }
    // With vDesc 0, 4.00 writes "0.00" and the older layouts leave the element out; vOrig and vLiq
    // follow the same rule.
    if (L == v400 || f.vOrig != 0) {
        fat.Set_vOrig(Valor(f.vOrig));
    }
    if (L == v400 || f.vDesc != 0) {
        fat.Set_vDesc(Valor(f.vDesc));
    }
    if (L == v400 || f.vLiq != 0) {
        fat.Set_vLiq(Valor(f.vLiq));
    }
}

// Billing and payment of 4.00. The amounts are worked on copies: the invoice is left as it came.
void GeraPag400(const TContexto<v400>& c) {
    // Works in four steps: copy and settle the payments, copy and settle the instalments, write
    // the billing summary, then write instalments and payments from the copies. The vectors vPag
    // and vDup run parallel to n.Pag and n.Titulos and are read by the same index, so neither may
    // skip an entry while being filled.
    const TNotaFiscalEletronica& n = c.nota;
    const double vNF = n.TotalICMS->vNF;
    // The purpose and number of the invoice are read from the ide already written, so the header
    // has to be generated before this runs.
    const auto ide = c.InfNFe().Get_ide();
    const QString finNFe = ide.Get_finNFe();
    const bool ajusteOuDevolucao = finNFe == QLatin1String("3") || finNFe == QLatin1String("4");
    const bool comTitulos = !n.Titulos.empty();

    std::vector<double> vPag;
    double somaCobranca = 0;
    double somaPagamentos = 0;
    for (const auto& pag : n.Pag) {
        vPag.push_back(pag->vPag);
        // Payments with these codes count as billed, and only when the invoice has instalments;
        // without them somaCobranca stays zero.
        if (comTitulos && Entre(pag->tPag, {2, 14, 15})) {
            somaCobranca += pag->vPag;
        }
        somaPagamentos += pag->vPag;
    }
    // A change below 1 is taken as a rounding of the last payment.
    if (somaPagamentos > 0 && somaPagamentos > vNF && somaPagamentos - vNF < 1) {
        // With vNF 100.00 and payments of 60.00 and 40.30, the surplus of 0.30 comes off the last
        // one, which becomes 40.00, and no change remains. A surplus of 1.50 is left alone and
        // becomes vTroco. The vector cannot be empty here, because the sum is above zero.
        vPag.back() -= somaPagamentos - vNF;
        somaPagamentos = vNF;
    }

    std::vector<double> vDup;
    for (const auto& titulo : n.Titulos) {
        vDup.push_back(titulo->vDup);
    }
    // Puts a small difference between the invoice and its instalments on the last one. Three of
    // 33.33 on an invoice of 100.00 add up to 99.99, so the last becomes about 33.34. A difference
    // of 0.1 or more is not a rounding and stays.
    if (!ajusteOuDevolucao && comTitulos && somaCobranca > 0 && !c.Consumidor()) {
        double soma = 0;
        for (const double v : vDup) {
            soma += v;
        }
        const double somaTitulos = ArredondaValor(-2, soma);
        const double diferenca = ArredondaValor(-2, vNF - somaTitulos);
        if (std::fabs(diferenca) < 0.1) {
            vDup.back() += vNF - somaTitulos;
        }
    }
    // Worked out after the rounding rule above, which has set somaPagamentos to vNF when it
    // applied.
    const double troco = somaPagamentos > 0 && somaPagamentos > vNF ? somaPagamentos - vNF : 0;

    // The instalments, and the invoice as their sum.
    const bool comDuplicatas = !ajusteOuDevolucao && comTitulos && !c.Consumidor();
    double somaDuplicatas = 0;
    int duplicatas = 0;
    if (comDuplicatas) {
        for (const double v : vDup) {
            if (v != 0) {
                ++duplicatas;
                // Adds each instalment as its text will show it, so the summary equals the sum of
                // the written lines. Three of 33.333 count as 33.33 each and give 99.99, where the
                // raw sum would print as 100.00.
                somaDuplicatas += NFeConversao::Real(Valor(v));
            }
        }
    }
    // A summary that came with the invoice wins over one computed here. Without it, the written
    // instalments give the amount, or else the billed payments: a consumer document with
    // instalments in the model and 80.00 paid by code 15 gets a fat of 80.00 and no dup.
    if (n.Fatura->Preenchida()) {
        GeraFatura(c, *n.Fatura);
    } else if (duplicatas > 0 || somaCobranca > 0) {
        const auto fat = c.InfNFe().Get_cobr().Get_fat();
        const double original = duplicatas > 0 ? somaDuplicatas : somaCobranca;
        fat.Set_nFat(ide.Get_nNF());
        fat.Set_vOrig(Valor(original));
        fat.Set_vDesc(Valor(0));
        fat.Set_vLiq(Valor(original));
    }
    const auto pag = c.InfNFe().Get_pag();
    // Both an adjustment or return and an invoice without payments get a single detPag with code
    // 90 and the value "0".
    const auto semPagamento = [&] {
        const auto detPag = pag.Get_detPag().Add();
        detPag.Set_tPag(QStringLiteral("90"));
        detPag.Set_vPag(QStringLiteral("0"));
    };
    if (ajusteOuDevolucao) {
        semPagamento();
    } else {
        int contador = 0;
        // The flag sits in the loop condition, so a consumer document passes over the instalments
        // and goes on to its payments.
        for (std::size_t i = 0; comDuplicatas && i < n.Titulos.size(); ++i) {
            if (vDup[i] == 0) {
                continue;
            }
            const auto dup = c.InfNFe().Get_cobr().Get_dup().Add();
            // The counter moves only for instalments that are written, which keeps the numbers
            // without gaps: 50, 0 and 50 give "001" and "002".
            dup.Set_nDup(Numero("000", ++contador));
            dup.Set_dVenc(Data(n.Titulos[i]->dVenc));
            dup.Set_vDup(Valor(vDup[i]));
        }
        if (n.Pag.empty()) {
            semPagamento();
        }
        for (std::size_t i = 0; i < n.Pag.size(); ++i) {
            const TTPag& p = *n.Pag[i];
            const auto detPag = pag.Get_detPag().Add();
            detPag.Set_tPag(Numero("00", p.tPag));
            // The description belongs to code 99 alone, and goes either in the homologation
            // environment or when the invoice asks for it through PreencherXPag.
            if ((n.Identificacao->tpAmb == taHomologacao || n.PreencherXPag) && !p.xPag.isEmpty() &&
                p.tPag == 99) {
                detPag.Set_xPag(p.xPag);
            }
            // Taken from the copy, not from p.vPag, because the last payment may have been reduced
            // by the rounding rule.
            detPag.Set_vPag(Valor(vPag[i]));
            if (n.Vigencia_NT2023_004) {
                if (p.dPag != 0) {
                    detPag.Set_dPag(Data(p.dPag));
                }
                // The payer's UF depends on the payer's CNPJ and on these codes; the payment date
                // above depends on neither.
                if (!p.CNPJPag.isEmpty() && Entre(p.tPag, {3, 4, 15, 17, 99})) {
                    detPag.Set_CNPJPag(CNPJPreenchido(p.CNPJPag));
                    detPag.Set_UFPag(p.UFPag);
                }
            }
            GeraCartao(detPag, p, n.Vigencia_NT2023_004);
        }
    }
    if (troco > 0) {
        pag.Set_vTroco(Valor(troco));
    }
}

// Instalments as the model numbers them, after the billing summary a received file carried; the
// payments of 3.10, where a consumer document has them in place of instalments.
template <TLayout L>
void GeraCobr(const TContexto<L>& c) {
    // Serves 3.10 and 2.00. A 2.00 document goes through the instalments whatever its model,
    // because the consumer test is tied to 3.10.
    const TNotaFiscalEletronica& n = c.nota;
    const bool consumidor = L == v310 && c.Consumidor();
    if (!consumidor) {
        if (n.Fatura->Preenchida()) {
            GeraFatura(c, *n.Fatura);
        }
        for (const auto& titulo : n.Titulos) {
            // A zero instalment is left out. The others keep the number of the model, so a gap may
            // remain, while 4.00 renumbers them.
            if (titulo->vDup == 0) {
                continue;
            }
            const auto dup = c.InfNFe().Get_cobr().Get_dup().Add();
            dup.Set_nDup(titulo->nDup);
            dup.Set_dVenc(Data(titulo->dVenc));
            dup.Set_vDup(Valor(titulo->vDup));
        }
    }
    // In 3.10 pag itself is the repeated element, one for each payment, while 4.00 has a single
    // pag with a detPag for each. The card is written when its CNPJ is filled, with no tpIntegra.
    if constexpr (L == v310) {
        for (const auto& p : n.Pag) {
            const auto pag = c.InfNFe().Get_pag().Add();
            pag.Set_tPag(Numero("00", p->tPag));
            pag.Set_vPag(Valor(p->vPag));
            if (!p->card->CNPJ.isEmpty()) {
                const auto card = pag.Get_card();
                card.Set_CNPJ(CNPJPreenchido(p->card->CNPJ));
                card.Set_tBand(Numero("00", p->card->tBand));
                card.Set_cAut(p->card->cAut);
            }
        }
    }
}

// The notes the suite writes for its payments: "PAG", or "PAG" and the number a reading gave it.
bool NotaDePagamento(const TObsCont& obs) {
    // A test of the prefix, with case: "PAG" and "PAG12" both match, and so does any other field
    // name that begins in the same way.
    return obs.xCampo.startsWith(QLatin1String("PAG"));
}

// An entry of another party, read from its document: written back as its own obsCont.
bool NotaDeTerceiro(const TObsCont& obs) {
    return !NotaDePagamento(obs) && !NFeCodigos::ChaveOpcaoImpressao(obs.xCampo);
}

// The suite's own notes packed as "KEY=text;KEY=text" for one entry.
QString Opcoes(const TNotaFiscalEletronica& n, bool comPagamentos) {
    // With comPagamentos the payment notes are packed in as well, which 2.00 needs because it has
    // one entry for everything. The other layouts pass false and write those notes as entries of
    // their own. With nothing to pack the result is empty, and the callers then write no entry.
    QStringList partes;
    for (const auto& obs : n.ObsCont) {
        if ((comPagamentos && NotaDePagamento(*obs)) || NFeCodigos::ChaveOpcaoImpressao(obs->xCampo)) {
            partes << obs->xCampo + QLatin1Char('=') + Limpo(obs->xTexto);
        }
    }
    return partes.join(QLatin1Char(';'));
}

const QString kMarcaOpcoes = QStringLiteral("OBSQOR");

// Writes the additional information and then, independently of it, the export data. The main
// difference between layouts is room: 2.00 has a single obsCont, so the notes compete for it,
// while 3.10 and 4.00 have a list that is built first and written after its size is checked.
template <TLayout L>
void GeraInfAdic(const TContexto<L>& c) {
    const TNotaFiscalEletronica& n = c.nota;
    // Process numbers and ObsFisco count only for the layouts that write them. Otherwise a 2.00
    // invoice having nothing but ObsFisco would open an infAdic with no content.
    const bool temInfAdic = !n.infAdFisco.Value().isEmpty() || !n.infCpl.Value().isEmpty() ||
                            !n.ObsCont.empty() || (L == v400 && !n.NProc.isEmpty()) ||
                            (L != v200 && !n.ObsFisco.empty());
    if (temInfAdic) {
        const auto infAdic = c.InfNFe().Get_infAdic();
        if (!n.infAdFisco.Value().isEmpty()) {
            infAdic.Set_infAdFisco(L == v400 ? LimpoComE(n.infAdFisco) : Limpo(n.infAdFisco));
        }
        if (!n.infCpl.Value().isEmpty()) {
            infAdic.Set_infCpl(Limpo(n.infCpl));
        }
        if constexpr (L == v200) {
            // The layout's single obsCont: the suite's notes, or else another party's first one.
            const QString opcoes = Opcoes(n, true);
            const auto terceiro = std::find_if(n.ObsCont.begin(), n.ObsCont.end(),
                                               [](const auto& obs) { return NotaDeTerceiro(*obs); });
            if (!opcoes.isEmpty()) {
                const auto obs = infAdic.Get_obsCont();
                obs.Set_xCampo(kMarcaOpcoes);
                obs.Set_xTexto(opcoes);
            } else if (terceiro != n.ObsCont.end()) {
                // Another party's note goes as it was read, without the cleaning that Opcoes gives
                // to the suite's own texts.
                const auto obs = infAdic.Get_obsCont();
                obs.Set_xCampo((*terceiro)->xCampo);
                obs.Set_xTexto((*terceiro)->xTexto);
            }
            // In 2.00 this number takes the obsFisco, as the one obsCont may be in use; the other
            // layouts add it to the list of obsCont.
            if (!n.RegDpec.isEmpty()) {
                const auto obs = infAdic.Get_obsFisco();
                obs.Set_xCampo(QStringLiteral("REGDPEC"));
                obs.Set_xTexto(n.RegDpec);
            }
        } else {
            struct TNota {
                QString campo, texto;
            };
            // The entries are gathered here before any obsCont is added, so that the limit can be
            // checked on the final number.
            std::vector<TNota> notas;
            const QString opcoes = Opcoes(n, false);
            int pagamentos = 0;
            for (std::size_t i = 0; i < n.ObsCont.size(); ++i) {
                const TObsCont& obs = *n.ObsCont[i];
                if (NotaDePagamento(obs)) {
                    // 4.00 numbers the payment notes from 1 among themselves, and 3.10 uses the
                    // position in ObsCont, counted from 0. For a payment, another note and a
                    // payment, 4.00 writes PAG1 and PAG2, and 3.10 writes PAG0 and PAG2.
                    const int numero = L == v400 ? ++pagamentos : int(i);
                    notas.push_back({QStringLiteral("PAG%1").arg(numero), Limpo(obs.xTexto)});
                }
            }
            // A second pass, so that other parties' notes come after all payment notes whatever
            // their order in the model.
            for (const auto& obs : n.ObsCont) {
                if (NotaDeTerceiro(*obs)) {
                    notas.push_back({obs->xCampo, obs->xTexto});
                }
            }
            if (!opcoes.isEmpty()) {
                // 4.00 puts the options after the notes, 3.10 before them.
                notas.insert(L == v400 ? notas.end() : notas.begin(), {kMarcaOpcoes, opcoes});
            }
            if (!n.RegDpec.isEmpty()) {
                notas.push_back({QStringLiteral("REGDPEC"), n.RegDpec});
            }
            // The packed options and REGDPEC count too: eight payment notes, two of other parties
            // and the options make eleven and raise. Ten pass.
            if (notas.size() > std::size_t(kMaximoObsCont)) {
                throw Exception(
                    QStringLiteral("%1 observações do contribuinte: o layout da NF-e aceita até %2")
                        .arg(notas.size())
                        .arg(kMaximoObsCont));
            }
            for (const TNota& nota : notas) {
                const auto obs = infAdic.Get_obsCont().Add();
                obs.Set_xCampo(nota.campo);
                obs.Set_xTexto(nota.texto);
            }
        }
        if constexpr (L != v200) {
            for (const auto& fisco : n.ObsFisco) {
                const auto obs = infAdic.Get_obsFisco().Add();
                obs.Set_xCampo(fisco->xCampo);
                obs.Set_xTexto(fisco->xTexto);
            }
        }
        if constexpr (L == v400) {
            // NProc holds the process numbers one after the other in slices of 55 characters,
            // without a separator. A text of 120 gives slices of 55, 55 and 10, and an empty one
            // gives no procRef. All the entries repeat the same indProc and tpAto.
            for (qsizetype inicio = 0; inicio < n.NProc.length(); inicio += 55) {
                const auto ref = infAdic.Get_procRef().Add();
                ref.Set_nProc(n.NProc.mid(inicio, 55));
                ref.Set_indProc(QString::number(n.IndProc));
                if (!n.TpAto.isEmpty()) {
                    ref.Set_tpAto(n.TpAto);
                }
            }
        }
    }
    // The export data stands on its own, whether there are notes or not.
    const TExporta& e = *n.Exporta;
    if (!e.UFEmbarq.isEmpty() || !e.xLocEmbarq.isEmpty()) {
        const auto exporta = c.InfNFe().Get_exporta();
        // 2.00 writes both elements as soon as one is filled, the other possibly empty. The later
        // layouts use other element names and write each when it has a value.
        if constexpr (L == v200) {
            exporta.Set_UFEmbarq(e.UFEmbarq);
            exporta.Set_xLocEmbarq(e.xLocEmbarq);
        } else {
            if (!e.UFEmbarq.isEmpty()) {
                exporta.Set_UFSaidaPais(e.UFEmbarq);
            }
            if (!e.xLocEmbarq.isEmpty()) {
                exporta.Set_xLocExporta(e.xLocEmbarq);
            }
        }
    }
}

// The layout holds one intermediary: a second one cannot be written and is not dropped unseen.
void GeraInfIntermed(const TContexto<v400>& c) {
    const TNotaFiscalEletronica& n = c.nota;
    // Without indIntermed 1 the list is not looked at, so two entries on such an invoice do not
    // raise.
    if (n.Identificacao->indIntermed != 1 || n.InfIntermed.empty()) {
        return;
    }
    if (n.InfIntermed.size() > 1) {
        throw Exception(QStringLiteral("%1 intermediadores na nota: o layout da NF-e aceita um só")
                            .arg(n.InfIntermed.size()));
    }
    const auto xml = c.InfNFe().Get_infIntermed();
    xml.Set_CNPJ(n.InfIntermed.front()->CNPJ);
    xml.Set_idCadIntTran(n.InfIntermed.front()->idCadIntTran);
}

// The purchase data as the invoice holds it, each element when filled.
template <TLayout L>
void GeraCompra(const TContexto<L>& c) {
    const TCompra& compra = *c.nota.Compra;
    // Fetched inside the tests, so that an invoice without purchase data does not gain an empty
    // compra.
    const auto grupo = [&] { return c.InfNFe().Get_compra(); };
    if (!compra.xNEmp.isEmpty()) {
        grupo().Set_xNEmp(compra.xNEmp);
    }
    if (!compra.xPed.Value().isEmpty()) {
        grupo().Set_xPed(compra.xPed);
    }
    if (!compra.xCont.isEmpty()) {
        grupo().Set_xCont(compra.xCont);
    }
}

// Written only for a named contact: an empty group is not one the layout accepts.
void GeraInfRespTec(const TContexto<v400>& c) {
    const TRespTec& r = *c.nota.RespTecnico;
    // The CNPJ alone decides; the contact, e-mail and phone are then written as they are, even if
    // empty.
    if (r.CNPJ.isEmpty()) {
        return;
    }
    const auto xml = c.InfNFe().Get_infRespTec();
    xml.Set_CNPJ(r.CNPJ);
    xml.Set_xContato(r.XContato);
    xml.Set_email(r.Email);
    xml.Set_fone(r.Fone);
}

}  // namespace

// Writes the closing groups in the order the layout lists them. The ide group and all det elements
// must be there before this is called: GeraPag400 reads finNFe and nNF from the first, and
// GeraTotal adds up the IPI from the second.
template <TLayout L>
void GeraFechamento(const TContexto<L>& c) {
    GeraTotal(c);
    GeraTransp(c);
    // This has to be if constexpr, because these writers take the 4.00 context and a call with
    // another one would not compile.
    if constexpr (L == v400) {
        GeraPag400(c);
        GeraInfIntermed(c);
    } else {
        GeraCobr(c);
    }
    GeraInfAdic(c);
    GeraCompra(c);
    if constexpr (L == v400) {
        GeraInfRespTec(c);
    }
}

// The template's body is visible in this file alone, so other units can link only to the layouts
// instantiated here. A new layout needs its own line.
template void GeraFechamento<v400>(const TContexto<v400>&);
template void GeraFechamento<v310>(const TContexto<v310>&);
template void GeraFechamento<v200>(const TContexto<v200>&);

}  // namespace NFeEscrita
