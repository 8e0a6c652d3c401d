/*
 * Builds the XML text of one NF-e from the invoice model, in layout 4.00, 3.10 or 2.00. GeraNFe is
 * the way in: it opens a new document, stamps version and Id, has GeraCabecalho write the groups
 * from ide to autXML, then calls GeraDet and GeraFechamento, and returns the NFe element as text.
 * The layout is a template parameter, so most differences between layouts are settled at compile
 * time. One TContexto carries the document, the invoice and the serializer through the header
 * steps. Some writers put "-" where an element must stay but has no value, and Finaliza empties
 * those elements at the very end, on the finished text.
 */
#include "fiscal/nfe/uNFeEscrita.h"

#include <cmath>

#include "core/utils/QORUtilsDocumentos.h"
#include "core/utils/QORUtilsTexto.h"
#include "fiscal/nfe/uNFeEscritaFormato.h"
#include "fiscal/nfe/uNFeSerializer.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace NFeEscrita {

// The zeros of the pattern set the least number of digits, so "00000000" turns 1310100 into
// "01310100". Integers pass through double without loss at the sizes used here.
QString Numero(const char* padrao, double valor) {
    return FormatFloat(QLatin1String(padrao), valor, FormatoXML());
}

QString Data(TDateTime valor) {
    return FormatDateTime(QStringLiteral("YYYY-MM-DD"), valor, FormatoXML());
}

// The quotes inside the pattern keep T as a plain letter. The text has no zone, and its time
// begins at position 11, which GeraIde relies on when it cuts out the exit time.
QString DataHora(TDateTime valor) {
    return FormatDateTime(QStringLiteral("YYYY-MM-DD\"T\"HH:NN:SS"), valor, FormatoXML());
}

// Blanks alone count as missing, but a valid value is returned untrimmed. The result is the
// caller's own string by reference, so it must not outlive the argument. The exception ends the
// whole generation, and no partial text is returned.
const QString& Obrigatorio(const QString& valor, const char* elemento) {
    if (Trim(valor).isEmpty()) {
        throw Exception(QStringLiteral("%1 é obrigatório no layout da NF-e e a nota não o tem")
                            .arg(QLatin1String(elemento)));
    }
    return valor;
}

QString Limpo(const QString& texto) {
    return TrocaCaracteresEspeciais(texto, QString(), false);
}

QString LimpoComE(const QString& texto) {
    return TrocaCaracteresEspeciais(texto, QString(), true);
}

// Tells whether an amount counts as other than zero, in either direction: 0.01 and -0.01 do, while
// 0.001 and the tiny remainders of floating-point sums do not.
bool Diferente(double valor) {
    return std::fabs(valor) > 0.001;
}

// Blanks around the digits are accepted, blanks or a hyphen between them are not: " 01310100 "
// passes, "01310-100" fails, and so does an empty text. Only ASCII digits count.
bool SoDigitos(const QString& texto) {
    const QString t = Trim(texto);
    if (t.isEmpty()) {
        return false;
    }
    for (const QChar ch : t) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

namespace {

constexpr TLayout v400 = TLayout::v400;
constexpr TLayout v310 = TLayout::v310;
constexpr TLayout v200 = TLayout::v200;

const QString kCNPJHomologacao = QStringLiteral("99999999000191");
const QString kNomeHomologacao = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
const QString kJustificativa = QStringLiteral("Contingencia em funcao de problemas tecnico de internet");
const QString kIsento = QStringLiteral("ISENTO");
// The UF that marks a recipient abroad. It is compared exactly, and it changes the recipient's
// document, idDest and indIEDest.
const QString kExterior = QStringLiteral("EX");

QString TpNF(TTipoNota tipo) {
    return tipo == tnSaida ? QStringLiteral("1") : QStringLiteral("0");
}

// FS-DA (5) has its code in every layout; the offline NFC-e contingency (9) came with 3.10.
template <TLayout L>
QString TpEmis(TFormaEmissao forma) {
    switch (forma) {
        case feNormal:
            return QStringLiteral("1");
        case feContingenciaOFF:
            return QStringLiteral("2");
        case feContingenciaSCAN:
            return QStringLiteral("3");
        case feDPEC:
            return QStringLiteral("4");
        case feContingenciaFSDA:
            return QStringLiteral("5");
        case feSVCAN:
            return QStringLiteral("6");
        case feSVCRS:
            return QStringLiteral("7");
        case feContingenciaNFCE:
            if constexpr (L == v200) {
                throw Exception(
                    QStringLiteral("Forma de emissão 9 (contingência da NFC-e) não existe no layout 2.00"));
            }
            return QStringLiteral("9");
    }
    // Reached only by a value outside the enumerators above. It goes out as normal emission, so
    // GeraIde writes no contingency time or reason for it.
    return QStringLiteral("1");
}

// Layout 2.00 has no return purpose: a return went out as a normal invoice.
template <TLayout L>
QString FinNFe(TFinalidade finalidade) {
    switch (finalidade) {
        case fnNormal:
            return QStringLiteral("1");
        case fnComplementar:
            return QStringLiteral("2");
        case fnAjuste:
            return QStringLiteral("3");
        case fnDevolucaoRetorno:
            return L == v200 ? QStringLiteral("1") : QStringLiteral("4");
    }
    return QStringLiteral("1");
}

// The enumerator's number is itself the code written, here and in IndPag, so reordering or
// renumbering either enum changes the XML.
QString ProcEmi(TProcessoEmissao processo) {
    return QString::number(static_cast<int>(processo));
}

QString IndPag(TFormaPagamento forma) {
    return QString::number(static_cast<int>(forma));
}

// The destination of the operation; for a foreign recipient the last item's CFOP tells a sale
// abroad (3) from one delivered inside the country (1).
template <TLayout L>
QString IdDest(const TContexto<L>& c) {
    const TNotaFiscalEletronica& n = c.nota;
    // A positive idDest in the invoice wins over everything derived below. Otherwise the two
    // states are compared: SP to SP gives 1, SP to RJ gives 2.
    if (n.Identificacao->idDest > 0) {
        return QString::number(n.Identificacao->idDest);
    }
    const QString& ufDest = n.Destinatario->enderDest->UF;
    QString idDest = n.Emitente->enderEmit->UF.Value() == ufDest ? QStringLiteral("1") : QStringLiteral("2");
    if (ufDest == kExterior) {
        // An invoice without items has no last CFOP, and calling back() on the empty list would be
        // undefined, so the code stays empty and the result is 3. With items, CFOP 5102 gives 1
        // and 7102 gives 3.
        const QString cfop = n.Produtos.empty() ? QString() : n.Produtos.back()->CFOP.left(1);
        idDest = cfop == QLatin1String("5") || cfop == QLatin1String("1") ? QStringLiteral("1")
                                                                          : QStringLiteral("3");
    }
    return idDest;
}

template <TLayout L>
QString TpAmb(const TContexto<L>& c) {
    const TIde& i = *c.nota.Identificacao;
    // In 4.00 an issuer whose first eight CNPJ digits match the serializer's configured root is
    // written as test even when the invoice says production. Those digits are common to all
    // branches of a company, so one root covers them all.
    if constexpr (L == v400) {
        const bool sempreHomologacao =
            LeftStr(c.nota.Emitente->CNPJ, 8) == c.serializer.RaizCNPJSempreHomologacao;
        return i.tpAmb == taProducao && !sempreHomologacao ? QStringLiteral("1") : QStringLiteral("2");
    }
    return i.tpAmb == taProducao ? QStringLiteral("1") : QStringLiteral("2");
}

// Each referenced document is one choice of its own NFref: an entry holding several gives several.
template <TLayout L>
void GeraNFref(const auto& ide, const TIde& i) {
    for (const auto& ref : i.NFref) {
        if (!ref->refNFe.isEmpty()) {
            ide.Get_NFref().Add().Set_refNFe(ref->refNFe);
        }
        // A state code of 0 marks this kind of reference as not filled in; the same holds for
        // RefNFP below.
        if (ref->RefNF->cUF != 0) {
            const TRefNF& r = *ref->RefNF;
            const auto refNF = ide.Get_NFref().Add().Get_refNF();
            refNF.Set_cUF(QString::number(r.cUF));
            refNF.Set_AAMM(r.AAMM);
            refNF.Set_CNPJ(r.CNPJ);
            refNF.Set_mod(r.modelo);
            refNF.Set_serie(QString::number(r.serie));
            refNF.Set_nNF(QString::number(r.nNF));
        }
        if (ref->RefNFP->cUF != 0) {
            const TRefNFP& r = *ref->RefNFP;
            const auto refNFP = ide.Get_NFref().Add().Get_refNFP();
            refNFP.Set_cUF(QString::number(r.cUF));
            refNFP.Set_AAMM(r.AAMM);
            // The length alone chooses the element, so the document must come without its mask: 11
            // digits go to CPF, 14 to CNPJ.
            if (r.CNPJCPF.length() < 12) {
                refNFP.Set_CPF(r.CNPJCPF);
            } else {
                refNFP.Set_CNPJ(r.CNPJCPF);
            }
            refNFP.Set_IE(r.IE);
            refNFP.Set_mod(r.modelo);
            refNFP.Set_serie(QString::number(r.serie));
            refNFP.Set_nNF(QString::number(r.nNF));
        }
        if (!ref->RefECF->modelo.isEmpty()) {
            const auto refECF = ide.Get_NFref().Add().Get_refECF();
            refECF.Set_mod(ref->RefECF->modelo);
            refECF.Set_nECF(ref->RefECF->nECF);
            refECF.Set_nCOO(ref->RefECF->nCOO);
        }
        if constexpr (L == v400) {
            if (!ref->RefNFeSig.isEmpty()) {
                ide.Get_NFref().Add().Set_refNFeSig(ref->RefNFeSig);
            }
        }
    }
}

// Works on the code already written, not on the enum, so it follows whatever TpEmis decided: any
// code but "1" is a contingency.
bool EmContingencia(const QString& tpEmis) {
    return !tpEmis.isEmpty() && tpEmis != QLatin1String("1");
}

// The schema fixes the sequence of the elements, so the calls must keep their order. That is why
// NFref is written before tpImp in 2.00 but after the contingency data in the later layouts.
template <TLayout L>
void GeraIde(const TContexto<L>& c) {
    const auto ide = c.InfNFe().Get_ide();
    const TIde& i = *c.nota.Identificacao;
    ide.Set_cUF(Numero("00", i.cUF));
    ide.Set_cNF(Numero("00000000", i.cNF));
    ide.Set_natOp(i.natOp);
    if constexpr (L != v400) {
        ide.Set_indPag(IndPag(i.indPag));
    }
    ide.Set_mod(i.modNF);
    ide.Set_serie(Numero("0", i.serie));
    ide.Set_nNF(Numero("0", i.nNF));
    if constexpr (L == v200) {
        ide.Set_dEmi(Data(i.dhEmi));
        if (i.dhSaiEnt != 0) {
            ide.Set_dSaiEnt(Data(i.dhSaiEnt));
            // The exit time has its own element; a date at midnight carries none.
            if (const QString hora = DataHora(i.dhSaiEnt).mid(11); hora != QLatin1String("00:00:00")) {
                ide.Set_hSaiEnt(hora);
            }
        }
    } else {
        ide.Set_dhEmi(c.serializer.FormataDataHoraFuso(i.dhEmi));
        // A zero date means that no exit was informed. A consumer invoice leaves the element out
        // even when the model has a date.
        if (i.dhSaiEnt != 0 && !c.Consumidor()) {
            ide.Set_dhSaiEnt(c.serializer.FormataDataHoraFuso(i.dhSaiEnt));
        }
    }
    ide.Set_tpNF(TpNF(i.tpNF));
    if constexpr (L != v200) {
        ide.Set_idDest(IdDest(c));
    }
    ide.Set_cMunFG(Numero("0", i.cMunFG));
    if constexpr (L == v200) {
        GeraNFref<L>(ide, i);
        ide.Set_tpImp(QStringLiteral("1"));
    } else {
        ide.Set_tpImp(c.Consumidor() ? QStringLiteral("4") : QStringLiteral("1"));
    }
    const QString tpEmis = TpEmis<L>(i.tpEmis);
    ide.Set_tpEmis(tpEmis);
    ide.Set_cDV(QString::number(i.cDV));
    ide.Set_tpAmb(TpAmb(c));
    ide.Set_finNFe(FinNFe<L>(i.finNFe));
    if constexpr (L != v200) {
        ide.Set_indFinal(Obrigatorio(i.indFinal, "ide/indFinal"));
        ide.Set_indPres(Obrigatorio(i.indPres, "ide/indPres"));
    }
    if constexpr (L == v400) {
        // The intermediary is written only for presence codes 2, 3, 4 and 9, and -1 in the model
        // means not informed. With indPres "2" and indIntermed 0 the element holds 0; with indPres
        // "1" it is absent.
        if (!i.indPres.isEmpty() && QStringLiteral("2349").contains(i.indPres.at(0)) && i.indIntermed != -1) {
            ide.Set_indIntermed(QString::number(i.indIntermed));
        }
    }
    ide.Set_procEmi(ProcEmi(i.procEmi));
    ide.Set_verProc(i.verProc);
    // A contingency carries its time and reason: in 4.00 and 3.10 the time of the run and the
    // standing reason; 2.00 takes the invoice's own when it has them.
    if (EmContingencia(tpEmis)) {
        if constexpr (L == v200) {
            ide.Set_dhCont(DataHora(i.dhCont != 0 ? i.dhCont : Now()));
            ide.Set_xJust(Trim(i.xJust).isEmpty() ? kJustificativa : i.xJust.Value());
        } else {
            // The clock is read on each call, so generating the same contingency invoice twice can
            // give two different texts.
            ide.Set_dhCont(c.serializer.FormataDataHoraFuso(Now()));
            ide.Set_xJust(kJustificativa);
        }
    }
    if constexpr (L != v200) {
        GeraNFref<L>(ide, i);
    }
}

// The lines of an address in the order of emit's and dest's; optional lines only with a value.
void GeraEndereco(const auto& xml, const TEndereco& e) {
    xml.Set_xLgr(Limpo(e.xLgr));
    xml.Set_nro(e.nro);
    // Emptiness is tested after cleaning, so a complement that cleaning reduces to nothing leaves
    // no empty element.
    if (const QString xCpl = Limpo(e.xCpl); !xCpl.isEmpty()) {
        xml.Set_xCpl(xCpl);
    }
    xml.Set_xBairro(Limpo(e.xBairro));
    xml.Set_cMun(QString::number(e.cMun));
    xml.Set_xMun(Limpo(e.xMun));
    xml.Set_UF(e.UF);
    // The model holds the CEP as a number, which drops its leading zeros; the pattern restores the
    // eight digits.
    xml.Set_CEP(Numero("00000000", e.CEP));
    if (e.cPais != 0) {
        xml.Set_cPais(QString::number(e.cPais));
    }
    if (!e.xPais.Value().isEmpty()) {
        xml.Set_xPais(e.xPais);
    }
    if (!e.fone.isEmpty()) {
        xml.Set_fone(e.fone);
    }
}

template <TLayout L>
void GeraEmit(const TContexto<L>& c) {
    const auto emitente = c.InfNFe().Get_emit();
    const TEmitente& e = *c.nota.Emitente;
    emitente.Set_CNPJ(e.CNPJ);
    emitente.Set_xNome(Limpo(e.xNome));
    if (const QString xFant = Limpo(e.xFant); !xFant.isEmpty()) {
        emitente.Set_xFant(xFant);
    }
    GeraEndereco(emitente.Get_enderEmit(), *e.enderEmit);
    // An IE or IEST of blanks only counts as absent, while the optional fields below are tested as
    // they stand.
    if (!Trim(e.IE).isEmpty()) {
        emitente.Set_IE(e.IE);
    }
    if (!Trim(e.IEST).isEmpty()) {
        emitente.Set_IEST(e.IEST);
    }
    if (!e.IM.isEmpty()) {
        emitente.Set_IM(e.IM);
    }
    if (!e.CNAE.isEmpty()) {
        emitente.Set_CNAE(e.CNAE);
    }
    if (!e.CRT.isEmpty()) {
        emitente.Set_CRT(e.CRT);
    }
}

// The two halves differ in how they treat a missing value. 2.00 keeps the elements, with "-" for
// Finaliza to empty or an empty text, and returns early; the later layouts leave optional elements
// out.
template <TLayout L>
void GeraDest(const TContexto<L>& c) {
    const auto dest = c.InfNFe().Get_dest();
    const TDestinatario& d = *c.nota.Destinatario;
    const TIde& i = *c.nota.Identificacao;
    const bool homologacao = i.tpAmb == taHomologacao;
    const bool exterior = d.enderDest->UF.Value() == kExterior;
    const QString& documento = d.CNPJCPF();
    const QString ie = RetiraMascara(d.IE);
    if constexpr (L == v200) {
        if (homologacao) {
            // In a test only a domestic recipient with a CNPJ gets the fixed test number; a person
            // or a foreign recipient gets the placeholder.
            dest.Set_CNPJ(!exterior && documento.length() > 11 ? kCNPJHomologacao : QStringLiteral("-"));
        } else if (exterior) {
            dest.Set_CNPJ(QStringLiteral("-"));
        } else if (documento.length() > 11) {
            dest.Set_CNPJ(documento);
        } else {
            dest.Set_CPF(documento);
        }
        dest.Set_xNome(homologacao ? kNomeHomologacao : d.xNome.Value());
        GeraEndereco(dest.Get_enderDest(), *d.enderDest);
        dest.Set_IE(!homologacao && !ie.isEmpty() ? ie : QStringLiteral("-"));
        dest.Set_ISUF(d.ISUF);
        dest.Set_email(d.Email);
        return;
    } else {
        // The order of the tests matters: a foreign recipient is settled first, whatever its
        // document's length. A domestic one with 14 digits keeps its CNPJ even in a test, while
        // one with 11 digits gets the test CNPJ there and its own CPF in production.
        if (exterior) {
            dest.Set_idEstrangeiro(d.idEstrangeiro);
        } else if (documento.length() > 11) {
            dest.Set_CNPJ(documento);
        } else if (homologacao) {
            dest.Set_CNPJ(kCNPJHomologacao);
        } else {
            dest.Set_CPF(documento);
        }
        dest.Set_xNome(homologacao ? kNomeHomologacao : d.xNome.Value());
        // Model 55 always carries the address; a consumer invoice does only when a street remains
        // after cleaning.
        if (i.modNF == QLatin1String("55") || (c.Consumidor() && !Limpo(d.enderDest->xLgr).isEmpty())) {
            GeraEndereco(dest.Get_enderDest(), *d.enderDest);
        }
        QString indIEDest;
        // The first rule that applies wins: consumer or foreign gives 9, then the invoice's own
        // indicator, then one derived from the IE, where "ISENTO" gives 2, an empty IE 9 and any
        // other 1.
        if (c.Consumidor() || exterior) {
            indIEDest = QStringLiteral("9");
        } else if (!d.indIEDest.isEmpty()) {
            indIEDest = d.indIEDest;
        } else {
            const QString& ieModelo = d.IE;
            indIEDest = ieModelo == kIsento  ? QStringLiteral("2")
                        : ieModelo.isEmpty() ? QStringLiteral("9")
                                             : QStringLiteral("1");
            // A final consumer turns only the derived indicator into 9; one given by the invoice
            // is kept.
            if (i.indFinal == QLatin1String("1")) {
                indIEDest = QStringLiteral("9");
            }
        }
        // A test recipient without CNPJ stands for a non-contributor in 3.10.
        if (L == v310 && homologacao && !exterior && documento.length() < 12) {
            indIEDest = QStringLiteral("9");
        }
        dest.Set_indIEDest(indIEDest);
        if (!c.Consumidor()) {
            const bool isento = d.IE.Value() == kIsento;
            bool escreveIE = !ie.isEmpty() && !isento;
            // In a test the IE also needs a domestic recipient with a CNPJ. In 4.00 a rural
            // producer with an IE is let through whatever its document.
            if (homologacao) {
                escreveIE = escreveIE && !exterior && documento.length() > 11;
                if constexpr (L == v400) {
                    escreveIE = escreveIE || (d.TpFisProdRural && !d.IE.Value().isEmpty());
                }
            }
            if (escreveIE) {
                dest.Set_IE(ie);
            }
        }
        if (!d.ISUF.isEmpty()) {
            dest.Set_ISUF(d.ISUF);
        }
        if (!d.IM.isEmpty()) {
            dest.Set_IM(d.IM);
        }
        if (!d.Email.Value().isEmpty()) {
            dest.Set_email(d.Email);
        }
    }
}

// A pick-up or delivery place from its own data; 3.10 and 2.00 hold its document and address only.
template <TLayout L>
void GeraLocal(const auto& xml, const TLocal& l) {
    if (l.CpfCnpj.length() < 12) {
        xml.Set_CPF(l.CpfCnpj);
    } else {
        xml.Set_CNPJ(l.CpfCnpj);
    }
    if constexpr (L == v400) {
        if (!l.Nome.Value().isEmpty()) {
            xml.Set_xNome(l.Nome);
        }
    }
    xml.Set_xLgr(l.Logradouro);
    xml.Set_nro(l.Numero);
    if (const QString xCpl = Limpo(l.Complemento); !xCpl.isEmpty()) {
        xml.Set_xCpl(xCpl);
    }
    xml.Set_xBairro(l.Bairro);
    xml.Set_cMun(l.CodMunicipio);
    xml.Set_xMun(l.NomeMunicipio);
    xml.Set_UF(l.UF);
    if constexpr (L == v400) {
        if (SoDigitos(l.CEP)) {
            xml.Set_CEP(Numero("00000000", Trim(l.CEP).toDouble()));
        }
        if (!l.CodPais.isEmpty()) {
            xml.Set_cPais(l.CodPais);
        }
        if (!l.NomePais.isEmpty()) {
            xml.Set_xPais(l.NomePais);
        }
        if (!l.Telefone.isEmpty()) {
            xml.Set_fone(l.Telefone);
        }
        if (!l.IE.isEmpty()) {
            xml.Set_IE(l.IE);
        }
    }
}

template <TLayout L>
void GeraLocais(const TContexto<L>& c) {
    // The document decides whether a place exists at all: without it the rest of the address is
    // not looked at.
    if (!c.nota.LocalRetirada->CpfCnpj.isEmpty()) {
        GeraLocal<L>(c.InfNFe().Get_retirada(), *c.nota.LocalRetirada);
    }
    if (!c.Consumidor() && !c.nota.LocalEntrega->CpfCnpj.isEmpty()) {
        GeraLocal<L>(c.InfNFe().Get_entrega(), *c.nota.LocalEntrega);
    }
}

template <TLayout L>
void GeraAutXML(const TContexto<L>& c) {
    for (const auto& aut : c.nota.AutXML) {
        const auto xml = c.InfNFe().Get_autXML().Add();
        if (aut->CNPJCPF().length() > 11) {
            xml.Set_CNPJ(aut->CNPJCPF());
        } else {
            xml.Set_CPF(aut->CNPJCPF());
        }
    }
}

// Placeholders become empty elements, and a zero margin of added value is left out.
QString Finaliza(QString texto) {
    static const std::pair<QString, QString> trocas[] = {
        {QStringLiteral("<IE>-</IE>"), QStringLiteral("<IE></IE>")},
        {QStringLiteral("<cEAN>-</cEAN>"), QStringLiteral("<cEAN></cEAN>")},
        {QStringLiteral("<cEANTrib>-</cEANTrib>"), QStringLiteral("<cEANTrib></cEANTrib>")},
        {QStringLiteral("<pMVAST>0.00</pMVAST>"), QString()},
        {QStringLiteral("<CNPJ>-</CNPJ>"), QStringLiteral("<CNPJ></CNPJ>")},
    };
    // Each swap matches a whole element literally, anywhere in the invoice, so a tag with a prefix
    // or an attribute would not match. A margin goes only when written exactly "0.00"; "0.0000"
    // stays.
    for (const auto& [de, para] : trocas) {
        texto.replace(de, para, Qt::CaseInsensitive);
    }
    return texto;
}

}  // namespace

template <TLayout L>
void GeraCabecalho(const TContexto<L>& c) {
    GeraIde(c);
    GeraEmit(c);
    GeraDest(c);
    GeraLocais(c);
    if constexpr (L != v200) {
        GeraAutXML(c);
    }
}

template <TLayout L>
QString GeraNFe(TNotaFiscalEletronica& nota, const TNFeSerializer& serializer) {
    TIde& ide = *nota.Identificacao;
    // This changes the caller's invoice, and the model stays set after the call. It has to come
    // first because the header steps read modNF; 2.00 forces 55 over any other value.
    if (L == v200 || ide.modNF.isEmpty()) {
        ide.modNF = QStringLiteral("55");
    }
    const TContexto<L> c{TBinding<L>::Novo(), nota, serializer};
    const QString versao = QLatin1String(TBinding<L>::Versao);
    c.nfeProc.Set_versao(versao);
    const auto infNFe = c.InfNFe();
    infNFe.Set_versao(versao);
    infNFe.Set_Id(QStringLiteral("NFe") + nota.ChaveDeAcesso());
    GeraCabecalho(c);
    GeraDet(c);
    GeraFechamento(c);
    // The NFe element stands alone, so it declares the namespace its elements are in.
    const auto nfe = c.nfeProc.Get_NFe();
    // The declaration is copied from the parent, which is not part of the returned text, and must
    // be in place before XML() is taken. Without it the elements would stand in no namespace.
    nfe.DOMNode().prepend_attribute("xmlns").set_value(nfe.DOMNode().parent().attribute("xmlns").value());
    return Finaliza(nfe.XML());
}

// The template's body is visible only here, so other units can link just to the layouts
// instantiated below; a further layout needs its own line.
template QString GeraNFe<v400>(TNotaFiscalEletronica&, const TNFeSerializer&);
template QString GeraNFe<v310>(TNotaFiscalEletronica&, const TNFeSerializer&);
template QString GeraNFe<v200>(TNotaFiscalEletronica&, const TNFeSerializer&);

}  // namespace NFeEscrita
