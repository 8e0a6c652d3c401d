// The items of the NF-e writer: det with prod and its sub-groups, the item's taxes and its tail.

#include "core/utils/QORUtilsTexto.h"
#include "fiscal/nfe/uNFeEscrita.h"
#include "fiscal/nfe/uNFeEscritaImposto.h"
#include "fiscal/nfe/uNFeSerializer.h"
#include "platform/text/TextUtils.h"

namespace NFeEscrita {

namespace {

// These short names are what the templates below compare with L. A branch under "if constexpr" is
// dropped when a template is built for another layout, so a setter that exists in one layout's
// binding need not exist in the others.
constexpr TLayout v400 = TLayout::v400;
constexpr TLayout v310 = TLayout::v310;
constexpr TLayout v200 = TLayout::v200;

// The exception code of the IPI table: two or three digits; "1" stands for "01".
QString EXTIPI(const TProduto& p, int nItem) {
    // The check runs before toInt, which gives 0 for text it cannot read. A bad code therefore
    // stops the writing with the item's number instead of going out as a zero code.
    if (!SoDigitos(p.EXTIPI) || Trim(p.EXTIPI).length() > 3) {
        throw Exception(QStringLiteral("Item %1: EXTIPI \"%2\" não é um código de exceção da TIPI")
                            .arg(nItem)
                            .arg(p.EXTIPI));
    }
    return Numero("00", Trim(p.EXTIPI).toInt());
}

// toOutros and a value outside the enumeration both end at "0". The switch has no default, so a
// compiler that checks enumerations can point at a newly added value.
QString TpOp(TTipoOperacaoVeic tpOp) {
    switch (tpOp) {
        case toVendaConcessionaria:
            return QStringLiteral("1");
        case toFaturamentoDireto:
            return QStringLiteral("2");
        case toVendaDireta:
            return QStringLiteral("3");
        case toOutros:
            break;
    }
    return QStringLiteral("0");
}

// One import declaration with its one addition. The intermediary and the third party (acquirer or
// orderer) are the model's; an import on one's own account when it names none.
template <TLayout L>
void GeraDI(const auto& prod, const TDI& d) {
    const auto di = prod.Get_DI().Add();
    di.Set_nDI(d.nDI);
    di.Set_dDI(Data(d.dDI));
    di.Set_xLocDesemb(Limpo(d.xLocDesemb));
    di.Set_UFDesemb(d.UFDesemb);
    di.Set_dDesemb(Data(d.dDesemb));
    if constexpr (L != v200) {
        di.Set_tpViaTransp(Obrigatorio(d.tpViaTransp, "DI/tpViaTransp"));
        // The test reads back the value just set. The AFRMM follows route "1" even when it is
        // zero, and is left out for every other route.
        if (di.Get_tpViaTransp() == QLatin1String("1")) {
            di.Set_vAFRMM(Valor(d.vAFRMM));
        }
        di.Set_tpIntermedio(d.tpIntermedio.isEmpty() ? QStringLiteral("1") : d.tpIntermedio);
        // The model keeps both documents in one field, so the length decides: 11 characters go out
        // as a CPF, any other non-empty length as a CNPJ. Layout 3.10 writes whatever is there as
        // a CNPJ.
        if constexpr (L == v400) {
            // A buyer who is a person is named by its CPF.
            if (d.CNPJ.length() == 11) {
                di.Set_CPF(d.CNPJ);
            } else if (!d.CNPJ.isEmpty()) {
                di.Set_CNPJ(d.CNPJ);
            }
        } else if (!d.CNPJ.isEmpty()) {
            di.Set_CNPJ(d.CNPJ);
        }
        if (!d.UFTerceiro.isEmpty()) {
            di.Set_UFTerceiro(d.UFTerceiro);
        }
    }
    di.Set_cExportador(d.cExportador);
    const auto adi = di.Get_adi().Add();
    adi.Set_nAdicao(QString::number(d.nAdicao));
    adi.Set_nSeqAdic(QString::number(d.nSeqAdic));
    adi.Set_cFabricante(d.cFabricante);
    if (d.vDescDI > 0) {
        adi.Set_vDescDI(Valor(d.vDescDI));
    }
}

// GeraProd calls this only when the chassis is filled, so nothing here tests for an empty vehicle.
// CM3 and CMKG are the model's names for the layout's cilin and CMT.
void GeraVeiculo(const auto& xml, const TVeiculos& v) {
    xml.Set_tpOp(TpOp(v.tpOp));
    xml.Set_chassi(v.chassi);
    xml.Set_cCor(v.cCor);
    xml.Set_xCor(v.xCor);
    xml.Set_pot(v.pot);
    xml.Set_cilin(v.CM3);
    xml.Set_pesoL(v.pesoL);
    xml.Set_pesoB(v.pesoB);
    xml.Set_nSerie(v.nSerie);
    xml.Set_tpComb(v.tpComb);
    xml.Set_nMotor(v.nMotor);
    xml.Set_CMT(v.CMKG);
    xml.Set_dist(v.dist);
    xml.Set_anoMod(Numero("0000", v.anoMod));
    xml.Set_anoFab(Numero("0000", v.anoFab));
    xml.Set_tpPint(v.tpPint);
    xml.Set_tpVeic(QString::number(v.tpVeic));
    xml.Set_espVeic(QString::number(v.espVeic));
    xml.Set_VIN(v.VIN);
    xml.Set_condVeic(QString::number(v.condVeic));
    xml.Set_cMod(v.cMod);
    xml.Set_cCorDENATRAN(v.cCorDENATRAN);
    xml.Set_lota(QString::number(v.lota));
    xml.Set_tpRest(QString::number(v.tpRest));
}

// The fuel's state of consumption: the issuer's inside the state, else the recipient's.
template <TLayout L>
void GeraComb(const TContexto<L>& c, const auto& prod, const TProduto& p) {
    const auto comb = prod.Get_comb();
    comb.Set_cProdANP(p.cProdANP);
    if constexpr (L == v400) {
        comb.Set_descANP(Obrigatorio(p.descANP, "comb/descANP"));
    }
    QString uf = c.nota.Destinatario->enderDest->UF;
    // For example, in 4.00 an item with CFOP 5656 takes the issuer's state and one with 6656 the
    // recipient's. Layout 2.00 keeps the recipient's for both.
    if (L != v200 && p.CFOP.startsWith(QLatin1Char('5'))) {
        uf = c.nota.Emitente->enderEmit->UF;
    }
    comb.Set_UFCons(uf);
}

// Fills prod in the order the layout wants its elements, which is why nFCI has two places below.
// Optional fields go out only when they have a value, while quantities, unit prices, vProd and
// indTot are written unconditionally.
template <TLayout L>
void GeraProd(const TContexto<L>& c, const auto& det, const TProduto& p, int nItem) {
    const auto prod = det.Get_prod();
    const bool codigoBarras = c.nota.GeraCBarra;
    prod.Set_cProd(p.cProd);
    prod.Set_cEAN(p.cEAN.isEmpty() ? QStringLiteral("-") : p.cEAN);
    if constexpr (L == v400) {
        if (codigoBarras && !Trim(p.cBarra).isEmpty()) {
            prod.Set_cBarra(Trim(p.cBarra));
        }
    }
    prod.Set_xProd(p.xProd);
    prod.Set_NCM(p.NCM);
    if constexpr (L != v200) {
        // The scale indicator and the maker's CNPJ hang on the CEST: without it neither is
        // written. The maker is named only when the indicator is "N".
        if (!p.CEST.isEmpty()) {
            prod.Set_CEST(p.CEST);
            if constexpr (L == v400) {
                prod.Set_indEscala(p.IndicadorEscala ? QStringLiteral("S") : QStringLiteral("N"));
                if (!p.IndicadorEscala && !p.CNPJFab.isEmpty()) {
                    prod.Set_CNPJFab(p.CNPJFab);
                }
            }
        }
    }
    if constexpr (L == v400) {
        if (!p.CodBeneficioFiscal.isEmpty()) {
            prod.Set_cBenef(p.CodBeneficioFiscal);
        }
        // The presumed credit needs its code, rate and value together; if one is missing or not
        // positive, the whole group is left out.
        if (!p.CCredPresumido.isEmpty() && p.PCredPresumido > 0 && p.VCredPresumido > 0) {
            const auto gCred = prod.Get_gCred().Add();
            gCred.Set_cCredPresumido(p.CCredPresumido);
            gCred.Set_pCredPresumido(Valor(p.PCredPresumido));
            gCred.Set_vCredPresumido(Valor(p.VCredPresumido));
        }
    }
    // Trimming first makes a code of blanks count as absent, so it does not reach the check that
    // throws.
    if (!Trim(p.EXTIPI).isEmpty()) {
        prod.Set_EXTIPI(EXTIPI(p, nItem));
    }
    prod.Set_CFOP(p.CFOP);
    prod.Set_uCom(p.uCom);
    prod.Set_qCom(Numero("0.0000", p.qCom));
    // A unit price of one third goes out with five decimals, 0.33333, in layout 2.00 and with ten,
    // 0.3333333333, in the later ones. The same pattern serves vUnCom and vUnTrib.
    const char* padraoUnitario = L == v200 ? "0.00000" : "0.0000000000";
    prod.Set_vUnCom(Numero(padraoUnitario, p.vUnCom));
    prod.Set_vProd(Valor(p.vProd));
    prod.Set_cEANTrib(p.cEANTrib.isEmpty() ? QStringLiteral("-") : p.cEANTrib);
    if constexpr (L == v400) {
        if (codigoBarras && !Trim(p.cBarraTrib).isEmpty()) {
            prod.Set_cBarraTrib(Trim(p.cBarraTrib));
        }
    }
    if constexpr (L == v200) {
        prod.Set_uTrib(p.uTrib);
    } else {
        // From 3.10 on the serializer settles the taxed unit from the CFOP, the NCM and the
        // product's own unit; layout 2.00 writes the product's unit as it stands.
        prod.Set_uTrib(c.serializer.RetornaUTribExportacao(p.CFOP, p.NCM, p.uTrib));
    }
    prod.Set_qTrib(Numero("0.0000", p.qTrib));
    prod.Set_vUnTrib(Numero(padraoUnitario, p.vUnTrib));
    if (p.vFrete > 0) {
        prod.Set_vFrete(Valor(p.vFrete));
    }
    if (p.vSeg > 0) {
        prod.Set_vSeg(Valor(p.vSeg));
    }
    if (p.vDesc > 0) {
        prod.Set_vDesc(Valor(p.vDesc));
    }
    if (p.vOutro > 0) {
        prod.Set_vOutro(Valor(p.vOutro));
    }
    prod.Set_indTot(QString::number(p.indTot));
    const TDI& di = *p.DI;
    // Number, place and state of clearance must all be filled; one missing leaves out the whole
    // declaration, its addition included.
    if (!di.nDI.isEmpty() && !di.xLocDesemb.isEmpty() && !di.UFDesemb.isEmpty()) {
        GeraDI<L>(prod, di);
    }
    // Layout 2.00 places the FCI number before the order.
    if (L == v200 && !p.nFCI.isEmpty()) {
        prod.Set_nFCI(p.nFCI);
    }
    if (!p.xPed.Value().isEmpty()) {
        prod.Set_xPed(p.xPed);
    }
    // In 4.00 an item number made of blanks counts as absent; the older layouts test only for an
    // empty text.
    if (L == v400 ? !Trim(p.nItemPed).isEmpty() : !p.nItemPed.isEmpty()) {
        prod.Set_nItemPed(p.nItemPed);
    }
    if (L != v200 && !p.nFCI.isEmpty()) {
        prod.Set_nFCI(p.nFCI);
    }
    if (!p.veicProd->chassi.isEmpty()) {
        GeraVeiculo(prod.Get_veicProd(), *p.veicProd);
    }
    if (!p.cProdANP.isEmpty()) {
        GeraComb(c, prod, p);
    }
}

}  // namespace

// Numbers the items 1, 2, 3 by their place in Produtos, not by the product's own nItem. The same
// number goes into the EXTIPI error, so the message points at the det being written.
template <TLayout L>
void GeraDet(const TContexto<L>& c) {
    int nItem = 0;
    for (const auto& produto : c.nota.Produtos) {
        const TProduto& p = *produto;
        auto det = c.InfNFe().Get_det().Add();
        det.Set_nItem(QString::number(++nItem));
        GeraProd(c, det, p, nItem);
        NFeEscritaImposto::GeraImposto(c.nfeProc, det, c.nota, p);
        if constexpr (L == v400) {
            const TImpostoDevolvido& devolvido = *p.ImpostoDevolvido;
            // The returned percentage decides for the group: with pDevol at zero, vIPIDevol is not
            // written either.
            if (devolvido.pDevol > 0) {
                const auto impostoDevol = det.Get_impostoDevol();
                impostoDevol.Set_pDevol(Valor(devolvido.pDevol));
                impostoDevol.Get_IPI().Set_vIPIDevol(Valor(devolvido.vIPIDevol));
            }
        }
        if (!Trim(p.infAdProd).isEmpty()) {
            det.Set_infAdProd(TrocaCaracteresEspeciais(p.infAdProd, QStringLiteral(",.%"), false));
        }
    }
}

// The template's body lives in this source file, so other units can link only to the layouts
// instantiated here. A new layout needs its own line.
template void GeraDet<v400>(const TContexto<v400>&);
template void GeraDet<v310>(const TContexto<v310>&);
template void GeraDet<v200>(const TContexto<v200>&);

}  // namespace NFeEscrita
