// Interstate ICMS sharing (DIFAL) of one invoice item: whether the destination state is owed the
// difference, and its base, rates and values by the state's calculation method.

#include <cmath>

#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGerais.h"

namespace {

// Bases and values are rounded here step by step, and later steps work on the rounded amounts, so
// merging two steps into one formula can move the result.
double R(double valor) {
    return ArredondaValor(-2, valor);
}

// A null column reads as an empty string, so a client with no legal-person row counts as having no
// registration. The word ISENTO must match exactly, in capitals.
bool InscricaoAusente(const QString& ie) {
    return ie.trimmed().isEmpty() || ie == QLatin1String("ISENTO");
}

// Grossed up by the rate; a rate of 100 or above has no such base, and gives 0.
double PorDentro(double valor, double aliquota) {
    // The result contains its own tax: 820 at 18% gives 820 / 0.82 = 1000, and 18% of 1000 is the
    // 180 that was added.
    const double divisor = 1 - aliquota / 100;
    return divisor > 0 ? R(valor / divisor) : 0;
}

// Everything starts at zero, so an unknown method code yields zeros. Only methods S and B fill
// diferenca; for the others it stays 0 until VeSeCalcICMSOperInter takes it from destino and
// inter.
struct TValoresMetodo {
    double base = 0, destino = 0, inter = 0, diferenca = 0;
};

// Turns the item value Vb into a base and the tax at the destination rate pD and the interstate
// rate pI. The fund rate pF matters to method M alone. The worked numbers below use Vb = 1000, pD
// = 18 and pI = 12.
TValoresMetodo ValoresDoMetodo(const QString& metodo, double Vb, double pD, double pI, double pF) {
    TValoresMetodo v;
    const auto porAliquota = [](double base, double aliquota) { return aliquota > 0 ? R(base * aliquota / 100) : 0; };
    if (metodo == QLatin1String("F")) {
        // No gross-up: the base stays 1000, destino is 180 and inter is 120.
        v.base = Vb;
        v.destino = porAliquota(v.base, pD);
        v.inter = porAliquota(v.base, pI);
    } else if (metodo == QLatin1String("D")) {
        // Each tax has a base grossed up by its own rate: 1219.51 gives destino 219.51, and
        // 1136.36 gives inter 136.36. Only the destination base is returned.
        v.base = PorDentro(Vb, pD);
        v.destino = porAliquota(v.base, pD);
        v.inter = porAliquota(PorDentro(Vb, pI), pI);
    } else if (metodo == QLatin1String("U")) {
        // Both rates apply to the one base grossed up by pD: 1219.51 gives 219.51 and 146.34.
        v.base = PorDentro(Vb, pD);
        v.destino = porAliquota(v.base, pD);
        v.inter = porAliquota(v.base, pI);
    } else if (metodo == QLatin1String("S")) {
        v.base = Vb;
        v.inter = porAliquota(Vb, pI);
        // Here destino is already net of inter, 180 - 120 = 60, so inter must be computed first.
        // When pI exceeds pD it turns negative, and the caller's test for a positive destino then
        // cancels the sharing.
        v.destino = pD > 0 ? R(v.base * pD / 100) - v.inter : 0;
        v.diferenca = v.destino;
    } else if (metodo == QLatin1String("M")) {
        // The fund rate joins the gross-up: with pF = 2 the base is 1000 / 0.80 = 1250, destino
        // 250 and inter 150. The caller later takes the fund's part out of the difference.
        v.base = pD > 0 ? PorDentro(Vb, pD + pF) : 0;
        v.destino = pD > 0 ? R(v.base * (pD + pF) / 100) : 0;
        v.inter = porAliquota(v.base, pI);
    } else if (metodo == QLatin1String("B")) {
        v.base = PorDentro(Vb, pD);
        // The rate difference is applied directly, 1219.51 * 6% = 73.17. Leaving inter at 0 keeps
        // the caller from recomputing diferenca.
        v.destino = pD > 0 ? R(v.base * (pD - pI) / 100) : 0;
        v.diferenca = v.destino;
    } else if (metodo == QLatin1String("N")) {
        // The interstate tax is taken out before the destination rate is built in: 1000 becomes
        // 880, then 880 / 0.82 = 1073.17. Destino is 193.17, while inter is 12% of the full 1000,
        // or 120.
        v.base = R(Vb * (1 - pI / 100));
        if (pD > 0) {
            v.base = PorDentro(v.base, pD);
        }
        v.destino = porAliquota(v.base, pD);
        v.inter = porAliquota(Vb, pI);
    } else if (metodo == QLatin1String("P") && pD > 0 && pI > 0) {
        // With either rate missing the branch is not entered and all values stay 0.
        v.base = PorDentro(Vb, pD);
        v.destino = R(v.base * pD / 100);
        v.inter = R(v.base * pI / 100);
    }
    // A gross-up that had no divisor leaves nothing to share.
    if (v.base == 0) {
        // Needed for D and N, where inter does not come from v.base and would otherwise survive a
        // failed gross-up. The exact comparison works because PorDentro returns a plain 0.
        v.destino = v.inter = v.diferenca = 0;
    }
    return v;
}

}  // namespace

// Reads the tax profile of the client that receives the goods. The contact's own additional data
// comes first, and the client's category or the contact form fills in what it leaves null.
void TdmFuncoesGerais::ConfereEnderecoEntrega(const QString& PCliente, const QString& POrigem, int PContato,
                                              QString& pUF_ClienteEntrega, QString& pConsumidorFinal_ClienteEntrega,
                                              QString& pContribuinte_ClienteEntrega,
                                              QString& pIndicadorPresencao_ClienteEntrega) {
    TValoresSQL valores;
    // The query also names :EMPRESA and :REVENDA, which the other calls in this chain do not bind,
    // so Sessao() has to stay.
    valores.Sessao()
        .InteiroDoTexto(QStringLiteral("CLIENTE"), PCliente)
        .Texto(QStringLiteral("ORIGEM"), POrigem)
        .Inteiro(QStringLiteral("CONTATO"), PContato);
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral(
            "select FPJ.INSCRICAO_ESTADUAL IE_CLIENTE_ENTREGA, coalesce(FDA.CONSUMIDOR_FINAL, FCC.CONSUMIDOR_FINAL) "
            "CONSUMIDOR_FINAL_ENTREGA, FDA.UF_ENTREGA UF_CLIENTE_ENTREGA, coalesce(FDA.INDICADOR_PRESENCA, (select "
            "CFC.INDICADOR_PRESENCA from CAC_CONTATO CC inner join CAC_FORMA_CONTATO CFC on CFC.FORMA_CONTATO = "
            "CC.FORMA_CONTATO where CC.EMPRESA = :EMPRESA and CC.REVENDA = :REVENDA and CC.CONTATO = :CONTATO)) "
            "INDICADOR_PRESENCA from FAT_CLIENTE FC left join FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = FC.CLIENTE "
            "left join FAT_CATEGORIA_CLIENTE FCC on FCC.CATEGORIA = FC.CATEGORIA left join FAT_DADO_ADICIONAL FDA "
            "on (FDA.EMPRESA = :EMPRESA and FDA.REVENDA = :REVENDA and FDA.CONTATO = :CONTATO and FDA.ORIGEM = "
            ":ORIGEM) where FC.CLIENTE = :CLIENTE"),
        valores.Params);
    if (linha.isEmpty()) {
        // With no such client the four outputs keep what the caller put in them;
        // VeSeCalcICMSOperInter relies on this for the state it loaded beforehand.
        return;
    }
    // The positions follow the select list, not the order of the parameters. Changing the column
    // order means changing these indexes.
    pUF_ClienteEntrega = linha.at(2).toString();
    pConsumidorFinal_ClienteEntrega = linha.at(1).toString();
    pContribuinte_ClienteEntrega = linha.at(0).toString();
    pIndicadorPresencao_ClienteEntrega = linha.at(3).toString();
}

// Three independent ways to qualify: a rural producer with a registration and indicator 1, a legal
// person with a registration, or a legal-person row whose indicator is 1. An unknown client does
// not qualify.
bool TdmFuncoesGerais::ClienteAptoParaDifal(int PCliente) {
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("CLIENTE"), PCliente);
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral("select FC.FISJUR, FC.PRODUTOR_RURAL, FPF.INSCRICAO_ESTADUAL, FC.INDICADOR_IE, "
                       "FPJ.INSCRICAO_ESTADUAL, FPJ.INDICADOR_INSCRICAO_ESTADUAL from FAT_CLIENTE FC left join "
                       "FAT_PESSOA_FISICA FPF on FPF.CLIENTE = FC.CLIENTE left join FAT_PESSOA_JURIDICA FPJ on "
                       "FPJ.CLIENTE = FC.CLIENTE where FC.CLIENTE = :CLIENTE"),
        valores.Params);
    if (linha.isEmpty()) {
        return false;
    }
    const QString pessoa = linha.at(0).toString();
    if (pessoa == QLatin1String("F") && linha.at(1).toString() == QLatin1String("S") &&
        !linha.at(2).toString().trimmed().isEmpty() && linha.at(3).toInt() == 1) {
        return true;
    }
    if (pessoa == QLatin1String("J") && !linha.at(4).toString().trimmed().isEmpty()) {
        return true;
    }
    // A client without a legal-person row gets null from the left join and ends here as false.
    return !linha.at(5).isNull() && linha.at(5).toInt() == 1;
}

// Chooses the customer's state, then the method, then whether the sharing applies, and only then
// reads rates and computes values. The steps depend on this order, since uf can change once the
// method is settled.
void TdmFuncoesGerais::VeSeCalcICMSOperInter(const QString& PCliente, const QString& PCodCFOP, const QString& Porigem,
                                             int PContato, double PValorLiq, double PValIPI, QString& PUFCliente,
                                             bool& PCalcICMSOperInter, double& PPctParilhaICMSInter,
                                             double& PAliqICMSUFDest, double& PAliqICMSUFEnvol,
                                             double& PAliqICMSCombPobre, double& PValICMSPartilUFRem,
                                             double& PValICMSPartilUFDest, double& PValICMSCombPobreza,
                                             double& PVBCUFDest, double& PBCFCP, double& pPCT_FCP_DIFERIDO,
                                             double& pVAL_FCP_DIFERIDO, double& pVAL_FCP_EFETIVO,
                                             double& pVAL_ICMS_Normal) {
    PCalcICMSOperInter = false;
    PUFCliente.clear();
    // PBCFCP is left out of this reset because it is also an input: a positive value can serve as
    // the fund's base further down.
    for (double* saida : {&PPctParilhaICMSInter, &PAliqICMSUFDest, &PAliqICMSUFEnvol, &PAliqICMSCombPobre,
                          &PValICMSPartilUFRem, &PValICMSPartilUFDest, &PValICMSCombPobreza, &PVBCUFDest,
                          &pPCT_FCP_DIFERIDO, &pVAL_FCP_DIFERIDO, &pVAL_FCP_EFETIVO, &pVAL_ICMS_Normal}) {
        *saida = 0;
    }
    TValoresSQL contato;
    contato.Sessao().Inteiro(QStringLiteral("CONTATO"), PContato);
    // The delivery place of this branch's contact only: a contact number of another branch is
    // another sale.
    const QVariantList entrega = PrimeiraLinhaSQL(
        QStringLiteral("select COD_LOCAL_ENTREGA, UF_ENTREGA from FAT_DADO_ADICIONAL where EMPRESA = :EMPRESA and "
                       "REVENDA = :REVENDA and CONTATO = :CONTATO"),
        contato.Params);
    QString ufEntrega;
    bool entregaDecide = false;
    if (!entrega.isEmpty() && !entrega.at(0).toString().trimmed().isEmpty()) {
        ufEntrega = entrega.at(1).toString();
        QString consumidor, inscricao, presenca;
        ConfereEnderecoEntrega(entrega.at(0).toString().trimmed(), Porigem, PContato, ufEntrega, consumidor,
                               inscricao, presenca);
        // The delivery place decides the state only for a final consumer without a registration
        // and with a presence indicator other than 1.
        entregaDecide = consumidor == QLatin1String("S") && InscricaoAusente(inscricao) && presenca != QLatin1String("1");
    }
    // Starts from the contact's parameters, since this query needs the session and contact values
    // as well.
    TValoresSQL valores = contato;
    valores.InteiroDoTexto(QStringLiteral("CLIENTE"), PCliente).Texto(QStringLiteral("ORIGEM"), Porigem);
    const QVariantList c = PrimeiraLinhaSQL(
        QStringLiteral(
            "select FC.UF_ENTREGA, FC.UF_COBRANCA, FC.ENDERECO_MALA, GR.UF, FPJ.INSCRICAO_ESTADUAL, "
            "GR.PCT_PARTILHA_ICMS_INTER, coalesce(FDA.CONSUMIDOR_FINAL, FCC.CONSUMIDOR_FINAL), "
            "coalesce(FDA.INDICADOR_PRESENCA, (select CFC.INDICADOR_PRESENCA from CAC_CONTATO CC inner join "
            "CAC_FORMA_CONTATO CFC on CFC.FORMA_CONTATO = CC.FORMA_CONTATO where CC.EMPRESA = :EMPRESA and "
            "CC.REVENDA = :REVENDA and CC.CONTATO = :CONTATO)), FCE.UF_ENTREGA, GR.FORMA_CALC_IMPOSTOS_NT2015_03 "
            "from FAT_CLIENTE FC inner join GER_REVENDA GR on (GR.EMPRESA = :EMPRESA and GR.REVENDA = :REVENDA) left "
            "join FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = FC.CLIENTE left join FAT_CATEGORIA_CLIENTE FCC on "
            "FCC.CATEGORIA = FC.CATEGORIA left join FAT_DADO_ADICIONAL FDA on (FDA.EMPRESA = :EMPRESA and "
            "FDA.REVENDA = :REVENDA and FDA.CONTATO = :CONTATO and FDA.ORIGEM = :ORIGEM) left join FAT_CLIENTE FCE on "
            "FCE.CLIENTE = FDA.COD_LOCAL_ENTREGA where FC.CLIENTE = :CLIENTE"),
        valores.Params);
    if (c.isEmpty()) {
        return;
    }
    const QString ufRevendaLinha = c.at(3).toString();
    const QString ufContato = c.at(8).toString();
    const QString presenca = c.at(7).toString();
    QString uf;
    // With presence 1, the state registered for the delivery client wins if it is filled and
    // differs from the branch's state.
    if (ufContato != ufRevendaLinha && presenca == QLatin1String("1") && !ufContato.isEmpty()) {
        uf = ufContato;
    } else {
        const int mala = c.at(2).toInt();
        // ENDERECO_MALA picks the address: 1 the delivery state, 2 the billing state, anything
        // else the branch's own state.
        uf = mala == 1 ? c.at(0).toString() : mala == 2 ? c.at(1).toString() : ufRevendaLinha;
    }
    if (uf.isEmpty()) {
        uf = ufRevendaLinha;
    }
    const double partilha = c.at(5).toDouble();
    TValoresSQL estado;
    estado.Texto(QStringLiteral("UF"), uf);
    QString metodo = PrimeiroValorSQL(QStringLiteral("select FORMA_CALC_IMPOSTOS_NT2015_03 from GER_ESTADO where UF = :UF"),
                                      estado.Params)
                         .toString();
    // The state's method comes first, then the branch's, then F.
    if (metodo.isEmpty()) {
        metodo = c.at(9).toString();
    }
    if (metodo.isEmpty()) {
        metodo = QStringLiteral("F");
    }
    if (uf != Aplicacao->UFRevenda) {
        // A fund base supplied by the caller survives only when the customer is in the branch's
        // state; otherwise the method's base is used.
        PBCFCP = 0;
    }
    const bool semInscricao = InscricaoAusente(c.at(4).toString());
    const bool final = c.at(6).toString() == QLatin1String("S");
    const bool simplesOuPartilha = metodo == QLatin1String("S") || metodo == QLatin1String("P");
    // Most methods need either a missing registration or a final consumer. S and P need both, plus
    // a presence other than 1. A sale within RJ applies regardless.
    const bool aplica = (!simplesOuPartilha && (semInscricao || final)) ||
                        (uf == Aplicacao->UFRevenda && uf == QLatin1String("RJ")) ||
                        (semInscricao && final && presenca != QLatin1String("1") && simplesOuPartilha);
    if (!aplica) {
        // The state is still reported, while the flag stays false and the rates stay 0.
        PUFCliente = uf;
        return;
    }
    PCalcICMSOperInter = true;
    PPctParilhaICMSInter = partilha;
    if (entregaDecide) {
        // This changes only the rate lookup and the state returned; the method and the decision to
        // apply were settled with the earlier state.
        uf = ufEntrega;
    }
    TValoresSQL cfop;
    cfop.Sessao().InteiroDoTexto(QStringLiteral("CFOP"), PCodCFOP).Texto(QStringLiteral("UF"), uf);
    const QVariantList aliquotas = PrimeiraLinhaSQL(
        QStringLiteral("select FCU.ALIQ_ICMS_UF_DESTINO, FCU.ALIQ_ICMS_UF_ENVOLVI, FCU.ALIQ_ICMS_COMB_POBRE, "
                       "FCU.PCT_BASE, FCO.ALIQ_DIFERIMENTO_ICMS from FAT_CFOP_UF FCU inner join FAT_CODFISCAL_OPERACAO "
                       "FCO on (FCO.EMPRESA = FCU.EMPRESA and FCO.REVENDA = FCU.REVENDA and FCO.CODFISCAL_OPERACAO = "
                       "FCU.CODFISCAL_OPERACAO) where FCU.EMPRESA = :EMPRESA and FCU.REVENDA = :REVENDA and "
                       "FCU.CODFISCAL_OPERACAO = :CFOP and FCU.UF = :UF"),
        cfop.Params);
    double pb = 0;
    if (!aliquotas.isEmpty()) {
        PAliqICMSUFDest = aliquotas.at(0).toDouble();
        PAliqICMSUFEnvol = aliquotas.at(1).toDouble();
        PAliqICMSCombPobre = aliquotas.at(2).toDouble();
        pb = aliquotas.at(3).toDouble();
        if (PAliqICMSCombPobre > 0) {
            pPCT_FCP_DIFERIDO = aliquotas.at(4).toDouble();
        }
    }
    const double V = PValorLiq + PValIPI;
    // PCT_BASE reduces the base only when positive: 950 plus 50 of IPI at 80% gives 800, and at 0
    // the full 1000 is kept.
    const double Vb = pb > 0 ? R(V * pb / 100) : V;
    TValoresMetodo v = ValoresDoMetodo(metodo, Vb, PAliqICMSUFDest, PAliqICMSUFEnvol, PAliqICMSCombPobre);
    PVBCUFDest = v.base;
    const bool partilhaP = metodo == QLatin1String("P");
    if (partilhaP) {
        if (PAliqICMSUFDest <= 0 || PAliqICMSUFEnvol <= 0) {
            PAliqICMSUFDest = 0;
            PAliqICMSUFEnvol = 0;
        }
        pVAL_ICMS_Normal = R(v.base * PAliqICMSUFEnvol / 100);
        // Method P gives the destination the whole difference, 219.51 - 146.34 = 73.17, and does
        // not apply the sharing percentage.
        PValICMSPartilUFDest = std::fabs(v.destino - pVAL_ICMS_Normal);
    }
    if (PBCFCP <= 0) {
        PBCFCP = v.base;
        if (metodo == QLatin1String("N") && PBCFCP <= 0) {
            PBCFCP = v.inter;
        }
    }
    if (PAliqICMSCombPobre > 0) {
        PValICMSCombPobreza = R(PBCFCP * PAliqICMSCombPobre / 100);
    } else {
        PBCFCP = 0;
        PValICMSCombPobreza = 0;
    }
    if (pPCT_FCP_DIFERIDO > 0 && PValICMSCombPobreza > 0) {
        pVAL_FCP_DIFERIDO = R(PValICMSCombPobreza * pPCT_FCP_DIFERIDO / 100);
    }
    // With a fund value of 25 and 40% deferred, 10 is deferred and 15 is effective.
    pVAL_FCP_EFETIVO = PValICMSCombPobreza - pVAL_FCP_DIFERIDO;
    if (metodo != QLatin1String("S") && !partilhaP && v.destino > 0 && v.inter > 0) {
        v.diferenca = std::fabs(v.destino - v.inter);
    }
    if (metodo == QLatin1String("M") && PValICMSCombPobreza > 0 && v.diferenca > 0) {
        // Method M's destino includes the fund, so it comes out here: 250 - 150 = 100, less 2% of
        // 1250, leaves 75, which is 6% of the base.
        v.diferenca -= PValICMSCombPobreza;
    }
    if (!partilhaP) {
        if (v.destino > 0 && v.diferenca > 0 && PPctParilhaICMSInter > 0) {
            PValICMSPartilUFDest = R(v.diferenca * PPctParilhaICMSInter / 100);
            // The origin state gets the remainder instead of a second rounded percentage, so both
            // parts add up to the difference: 75 at 80% splits into 60 and 15.
            PValICMSPartilUFRem = std::fabs(v.diferenca - PValICMSPartilUFDest);
        } else {
            // With nothing to share, the base and percentage are cleared too, but the flag stays
            // true and the fund values are kept.
            PVBCUFDest = 0;
            PValICMSPartilUFRem = 0;
            PValICMSPartilUFDest = 0;
            PPctParilhaICMSInter = 0;
        }
    }
    PUFCliente = uf;
}
