// Every sample and fixture read whole, each value of the model written as a line and compared with the
// text kept beside the fixtures: a change of the readers that changes any value read shows here.
// QUELTA_GRAVA_LEITURAS=1 writes the texts anew (after a change that is meant to change them).

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <type_traits>

#include "NFeTestes.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

namespace {

// Tells a null string from an empty one: null gives campo=(null), empty gives campo="". The quotes
// also make spaces at either end visible and keep a value that really reads (null) apart from a
// missing one. The value is not escaped, so one with line breaks runs over several lines of the
// text.
void Linha(QTextStream& s, const QString& p, const char* campo, const QString& valor) {
    s << p << campo << '=' << (valor.isNull() ? QStringLiteral("(null)") : '"' + valor + '"') << '\n';
}

// The rule is deduced from the field's type, so fields with different rules share this overload.
// What Value() returns goes on to the string overload and follows the same null and quoting forms.
template <QString (*Regra)(QString)>
void Linha(QTextStream& s, const QString& p, const char* campo, const TTextoRegra<Regra>& valor) {
    Linha(s, p, campo, valor.Value());
}

// Each entry gets its own line with a zero-based index: p "A." and campo "b" with the values x and
// y give A.b[0]="x" and A.b[1]="y". An empty list writes nothing, so losing its entries shows as
// missing lines.
void Linha(QTextStream& s, const QString& p, const char* campo, const QStringList& valor) {
    for (qsizetype i = 0; i < valor.size(); ++i) {
        // The bytes behind qPrintable live until the end of this full expression, which is long
        // enough for the inner call but not for keeping the pointer.
        Linha(s, p, qPrintable(QStringLiteral("%1[%2]").arg(QLatin1String(campo)).arg(i)), valor.at(i));
    }
}

// Seventeen significant digits are enough to tell any two doubles apart, so even a change in the
// last bit shows. The price is that 0.1 is written as 0.10000000000000001, while 1500.0 is plainly
// 1500. QString::number does not follow the locale, so the texts are the same on every machine.
void Linha(QTextStream& s, const QString& p, const char* campo, double valor) {
    s << p << campo << '=' << QString::number(valor, 'g', 17) << '\n';
}

// Takes bool, the integer types and enums. An enum is written as its number, so inserting an
// enumerator before others changes the kept texts although the readers did not change.
template <class T>
requires std::is_integral_v<T> || std::is_enum_v<T>
void Linha(QTextStream& s, const QString& p, const char* campo, T valor) {
    // The cast gives enums a printable form, makes a bool 0 or 1, and makes a char type come out
    // as its number instead of a character.
    s << p << campo << '=' << static_cast<long long>(valor) << '\n';
}

// Generated field by field from the model; one line per value.
void Despeja(QTextStream& s, const QString& p, const TRefNF& v);
// Declared ahead so that the definitions can call one another in any order. The type of v picks
// the overload, and p is the path walked so far, ending in a dot, which each nested call
// lengthens. A referenced invoice's state thus appears as Identificacao.NFref[0].RefNF.cUF.
void Despeja(QTextStream& s, const QString& p, const TRefNFP& v);
void Despeja(QTextStream& s, const QString& p, const TRefECF& v);
void Despeja(QTextStream& s, const QString& p, const TNFref& v);
void Despeja(QTextStream& s, const QString& p, const TIde& v);
void Despeja(QTextStream& s, const QString& p, const TEndereco& v);
void Despeja(QTextStream& s, const QString& p, const TEmitente& v);
void Despeja(QTextStream& s, const QString& p, const TDestinatario& v);
void Despeja(QTextStream& s, const QString& p, const TautXML& v);
void Despeja(QTextStream& s, const QString& p, const TFrete& v);
void Despeja(QTextStream& s, const QString& p, const TTitulo& v);
void Despeja(QTextStream& s, const QString& p, const TObsCont& v);
void Despeja(QTextStream& s, const QString& p, const TObsFisco& v);
void Despeja(QTextStream& s, const QString& p, const TExporta& v);
void Despeja(QTextStream& s, const QString& p, const TProtocolo& v);
void Despeja(QTextStream& s, const QString& p, const Tcard& v);
void Despeja(QTextStream& s, const QString& p, const TTPag& v);
void Despeja(QTextStream& s, const QString& p, const TInfIntermed& v);
void Despeja(QTextStream& s, const QString& p, const TCompra& v);
void Despeja(QTextStream& s, const QString& p, const TLocal& v);
void Despeja(QTextStream& s, const QString& p, const TRespTec& v);
void Despeja(QTextStream& s, const QString& p, const TIcms& v);
void Despeja(QTextStream& s, const QString& p, const TIPI& v);
void Despeja(QTextStream& s, const QString& p, const TII& v);
void Despeja(QTextStream& s, const QString& p, const TPIS& v);
void Despeja(QTextStream& s, const QString& p, const TPISST& v);
void Despeja(QTextStream& s, const QString& p, const TCOFINS& v);
void Despeja(QTextStream& s, const QString& p, const TCOFINSST& v);
void Despeja(QTextStream& s, const QString& p, const TISSQN& v);
void Despeja(QTextStream& s, const QString& p, const TICMSUFDest& v);
void Despeja(QTextStream& s, const QString& p, const TImpostoDevolvido& v);
void Despeja(QTextStream& s, const QString& p, const TDI& v);
void Despeja(QTextStream& s, const QString& p, const TVeiculos& v);
void Despeja(QTextStream& s, const QString& p, const TCombustivel& v);
void Despeja(QTextStream& s, const QString& p, const TImposto& v);
void Despeja(QTextStream& s, const QString& p, const TProduto& v);
void Despeja(QTextStream& s, const QString& p, const TTotalICMS& v);
void Despeja(QTextStream& s, const QString& p, const TTotalISSQN& v);
void Despeja(QTextStream& s, const QString& p, const TTotalRetencaoTributos& v);
void Despeja(QTextStream& s, const QString& p, const TNotaFiscalEletronica& v);
// The pattern of all these overloads: one Linha for each plain field, in a fixed order. The name
// in quotes is not tied to the member by the compiler, so both must be kept in step. A field added
// to the model stays out of the comparison until it gets a line here, and moving a line changes
// the kept texts although no value changed.
void Despeja(QTextStream& s, const QString& p, const TRefNF& v) {
    Linha(s, p, "cUF", v.cUF);
    Linha(s, p, "AAMM", v.AAMM);
    Linha(s, p, "CNPJ", v.CNPJ);
    Linha(s, p, "modelo", v.modelo);
    Linha(s, p, "serie", v.serie);
    Linha(s, p, "nNF", v.nNF);
}
void Despeja(QTextStream& s, const QString& p, const TRefNFP& v) {
    Linha(s, p, "cUF", v.cUF);
    Linha(s, p, "AAMM", v.AAMM);
    Linha(s, p, "CNPJCPF", v.CNPJCPF);
    Linha(s, p, "IE", v.IE);
    Linha(s, p, "modelo", v.modelo);
    Linha(s, p, "serie", v.serie);
    Linha(s, p, "nNF", v.nNF);
}
void Despeja(QTextStream& s, const QString& p, const TRefECF& v) {
    Linha(s, p, "modelo", v.modelo);
    Linha(s, p, "nECF", v.nECF);
    Linha(s, p, "nCOO", v.nCOO);
}
// The kinds of reference are written side by side, whichever of them the invoice used. The three
// nested objects are dereferenced directly, so this relies on the model holding them even when the
// XML has no such element.
void Despeja(QTextStream& s, const QString& p, const TNFref& v) {
    Linha(s, p, "refNFe", v.refNFe);
    Despeja(s, p + QStringLiteral("RefNF."), *v.RefNF);
    Despeja(s, p + QStringLiteral("RefNFP."), *v.RefNFP);
    Linha(s, p, "refCTe", v.refCTe);
    Despeja(s, p + QStringLiteral("RefECF."), *v.RefECF);
    Linha(s, p, "RefNFeSig", v.RefNFeSig);
}
void Despeja(QTextStream& s, const QString& p, const TIde& v) {
    Linha(s, p, "cUF", v.cUF);
    Linha(s, p, "cNF", v.cNF);
    Linha(s, p, "natOp", v.natOp);
    Linha(s, p, "indPag", v.indPag);
    Linha(s, p, "modNF", v.modNF);
    Linha(s, p, "serie", v.serie);
    Linha(s, p, "nNF", v.nNF);
    Linha(s, p, "dhEmi", v.dhEmi);
    Linha(s, p, "dhSaiEnt", v.dhSaiEnt);
    Linha(s, p, "tpNF", v.tpNF);
    Linha(s, p, "idDest", v.idDest);
    Linha(s, p, "cMunFG", v.cMunFG);
    // The index in the path counts from 0 and follows the vector's order, so a reader that
    // reorders the references shows up as changed values. With no references there is no NFref
    // line at all.
    for (std::size_t i = 0; i < v.NFref.size(); ++i) {
        Despeja(s, p + QStringLiteral("NFref[%1].").arg(i), *v.NFref[i]);
    }
    Linha(s, p, "tpImp", v.tpImp);
    Linha(s, p, "tpEmis", v.tpEmis);
    Linha(s, p, "cDV", v.cDV);
    Linha(s, p, "tpAmb", v.tpAmb);
    Linha(s, p, "finNFe", v.finNFe);
    Linha(s, p, "indFinal", v.indFinal);
    Linha(s, p, "indPres", v.indPres);
    Linha(s, p, "procEmi", v.procEmi);
    Linha(s, p, "verProc", v.verProc);
    Linha(s, p, "dhCont", v.dhCont);
    Linha(s, p, "xJust", v.xJust);
    Linha(s, p, "indIntermed", v.indIntermed);
}
// Shared by issuer and recipient, whose paths tell them apart: Emitente.enderEmit.xLgr and
// Destinatario.enderDest.xLgr. The delivery and pickup places do not come through here, as TLocal
// has address fields of its own.
void Despeja(QTextStream& s, const QString& p, const TEndereco& v) {
    Linha(s, p, "xLgr", v.xLgr);
    Linha(s, p, "nro", v.nro);
    Linha(s, p, "xCpl", v.xCpl);
    Linha(s, p, "xBairro", v.xBairro);
    Linha(s, p, "cMun", v.cMun);
    Linha(s, p, "xMun", v.xMun);
    Linha(s, p, "UF", v.UF);
    Linha(s, p, "CEP", v.CEP);
    Linha(s, p, "cPais", v.cPais);
    Linha(s, p, "xPais", v.xPais);
    Linha(s, p, "fone", v.fone);
}
void Despeja(QTextStream& s, const QString& p, const TEmitente& v) {
    Linha(s, p, "CNPJ", v.CNPJ);
    Linha(s, p, "CPF", v.CPF);
    Linha(s, p, "xNome", v.xNome);
    Linha(s, p, "xFant", v.xFant);
    Despeja(s, p + QStringLiteral("enderEmit."), *v.enderEmit);
    Linha(s, p, "IE", v.IE);
    Linha(s, p, "IEST", v.IEST);
    Linha(s, p, "IM", v.IM);
    Linha(s, p, "CNAE", v.CNAE);
    Linha(s, p, "Email", v.Email);
    Linha(s, p, "CRT", v.CRT);
}
void Despeja(QTextStream& s, const QString& p, const TDestinatario& v) {
    // Read through a method here, unlike the separate CNPJ and CPF fields of TEmitente, so the
    // line shows what a caller of CNPJCPF() gets.
    Linha(s, p, "CNPJCPF", v.CNPJCPF());
    Linha(s, p, "idEstrangeiro", v.idEstrangeiro);
    Linha(s, p, "TipoPessoa", v.TipoPessoa);
    Linha(s, p, "xNome", v.xNome);
    Despeja(s, p + QStringLiteral("enderDest."), *v.enderDest);
    Linha(s, p, "indIEDest", v.indIEDest);
    Linha(s, p, "IE", v.IE);
    Linha(s, p, "ISUF", v.ISUF);
    Linha(s, p, "IM", v.IM);
    Linha(s, p, "Email", v.Email);
    Linha(s, p, "TpFisProdRural", v.TpFisProdRural);
}
void Despeja(QTextStream& s, const QString& p, const TautXML& v) {
    Linha(s, p, "CNPJCPF", v.CNPJCPF());
}
void Despeja(QTextStream& s, const QString& p, const TFrete& v) {
    // The text repeats the method's spelling, CNPFCPF. The kept files contain it, so changing the
    // quoted name means writing them anew.
    Linha(s, p, "CNPFCPF", v.CNPFCPF());
    Linha(s, p, "modFrete", v.modFrete);
    Linha(s, p, "TipoPessoa", v.TipoPessoa);
    Linha(s, p, "xNome", v.xNome);
    Linha(s, p, "IE", v.IE);
    Linha(s, p, "xEnder", v.xEnder);
    Linha(s, p, "xMun", v.xMun);
    Linha(s, p, "UF", v.UF);
    Linha(s, p, "vServ", v.vServ);
    Linha(s, p, "vBCRet", v.vBCRet);
    Linha(s, p, "pICMSRet", v.pICMSRet);
    Linha(s, p, "vICMSRet", v.vICMSRet);
    Linha(s, p, "CFOP", v.CFOP);
    Linha(s, p, "cMunFG", v.cMunFG);
    Linha(s, p, "placa", v.placa);
    Linha(s, p, "UFPlaca", v.UFPlaca);
    Linha(s, p, "RNTC", v.RNTC);
    Linha(s, p, "qVol", v.qVol);
    Linha(s, p, "esp", v.esp);
    Linha(s, p, "marca", v.marca);
    Linha(s, p, "nVol", v.nVol);
    Linha(s, p, "pesoL", v.pesoL);
    Linha(s, p, "pesoB", v.pesoB);
    Linha(s, p, "lacres", v.lacres);
    // The same seven volume fields as on the freight itself, once more for each further entry. The
    // paths keep them apart: Frete.qVol and Frete.OutrosVolumes[0].qVol.
    for (std::size_t i = 0; i < v.OutrosVolumes.size(); ++i) {
        const TVolume& volume = v.OutrosVolumes[i];
        // TVolume has no Despeja of its own, so its lines are written in place. They use a
        // separate prefix q because p must stay unchanged for the next entry.
        const QString q = p + QStringLiteral("OutrosVolumes[%1].").arg(i);
        Linha(s, q, "qVol", volume.qVol);
        Linha(s, q, "esp", volume.esp);
        Linha(s, q, "marca", volume.marca);
        Linha(s, q, "nVol", volume.nVol);
        Linha(s, q, "pesoL", volume.pesoL);
        Linha(s, q, "pesoB", volume.pesoB);
        Linha(s, q, "lacres", volume.lacres);
    }
}
void Despeja(QTextStream& s, const QString& p, const TTitulo& v) {
    Linha(s, p, "nDup", v.nDup);
    Linha(s, p, "dVenc", v.dVenc);
    Linha(s, p, "vDup", v.vDup);
}
// The body equals that of TObsFisco, but the two are distinct types, so each needs its overload.
void Despeja(QTextStream& s, const QString& p, const TObsCont& v) {
    Linha(s, p, "xCampo", v.xCampo);
    Linha(s, p, "xTexto", v.xTexto);
}
void Despeja(QTextStream& s, const QString& p, const TObsFisco& v) {
    Linha(s, p, "xCampo", v.xCampo);
    Linha(s, p, "xTexto", v.xTexto);
}
void Despeja(QTextStream& s, const QString& p, const TExporta& v) {
    Linha(s, p, "UFEmbarq", v.UFEmbarq);
    Linha(s, p, "xLocEmbarq", v.xLocEmbarq);
}
// Not reached from the invoice's own Despeja: Leitura calls it directly with the prefix
// "Protocolo.", taking the object from the Protocolo() method.
void Despeja(QTextStream& s, const QString& p, const TProtocolo& v) {
    Linha(s, p, "DtHrAutorizacao", v.DtHrAutorizacao);
    Linha(s, p, "nProt", v.nProt);
    Linha(s, p, "CMsg", v.CMsg);
    Linha(s, p, "XMsg", v.XMsg);
}
void Despeja(QTextStream& s, const QString& p, const Tcard& v) {
    Linha(s, p, "CNPJ", v.CNPJ);
    Linha(s, p, "tBand", v.tBand);
    Linha(s, p, "cAut", v.cAut);
    Linha(s, p, "tpIntegra", v.tpIntegra);
    Linha(s, p, "CNPJReceb", v.CNPJReceb);
    Linha(s, p, "idTermPag", v.idTermPag);
}
void Despeja(QTextStream& s, const QString& p, const TTPag& v) {
    Linha(s, p, "tPag", v.tPag);
    Linha(s, p, "xPag", v.xPag);
    Linha(s, p, "vPag", v.vPag);
    Linha(s, p, "CNPJPag", v.CNPJPag);
    Linha(s, p, "UFPag", v.UFPag);
    // Written for every payment, whatever its tPag, so a cash payment has card lines too. The path
    // separates the CNPJ in card from CNPJPag of the payment.
    Despeja(s, p + QStringLiteral("card."), *v.card);
    Linha(s, p, "dPag", v.dPag);
}
void Despeja(QTextStream& s, const QString& p, const TInfIntermed& v) {
    Linha(s, p, "CNPJ", v.CNPJ);
    Linha(s, p, "idCadIntTran", v.idCadIntTran);
}
void Despeja(QTextStream& s, const QString& p, const TCompra& v) {
    Linha(s, p, "xNEmp", v.xNEmp);
    Linha(s, p, "xPed", v.xPed);
    Linha(s, p, "xCont", v.xCont);
}
// Serves both LocalEntrega and LocalRetirada. The address is flat and has names unlike those of
// TEndereco, such as Logradouro for xLgr, so the two overloads cannot share their lines.
void Despeja(QTextStream& s, const QString& p, const TLocal& v) {
    Linha(s, p, "CpfCnpj", v.CpfCnpj);
    Linha(s, p, "Nome", v.Nome);
    Linha(s, p, "Logradouro", v.Logradouro);
    Linha(s, p, "Numero", v.Numero);
    Linha(s, p, "Complemento", v.Complemento);
    Linha(s, p, "Bairro", v.Bairro);
    Linha(s, p, "CodMunicipio", v.CodMunicipio);
    Linha(s, p, "NomeMunicipio", v.NomeMunicipio);
    Linha(s, p, "UF", v.UF);
    Linha(s, p, "CEP", v.CEP);
    Linha(s, p, "CodPais", v.CodPais);
    Linha(s, p, "NomePais", v.NomePais);
    Linha(s, p, "Telefone", v.Telefone);
    Linha(s, p, "Email", v.Email);
    Linha(s, p, "IE", v.IE);
}
void Despeja(QTextStream& s, const QString& p, const TRespTec& v) {
    Linha(s, p, "CNPJ", v.CNPJ);
    Linha(s, p, "XContato", v.XContato);
    Linha(s, p, "Email", v.Email);
    Linha(s, p, "Fone", v.Fone);
    Linha(s, p, "IdCSRT", v.IdCSRT);
    Linha(s, p, "CSRT", v.CSRT);
}
// The model keeps one flat set of fields for all the ICMS groups, and all of them are written
// whatever the CST. This is what exposes a value read into the wrong field: if a base meant for
// vBCST landed in vBCSTRet, both lines would differ from the kept text.
void Despeja(QTextStream& s, const QString& p, const TIcms& v) {
    Linha(s, p, "orig", v.orig);
    Linha(s, p, "CST", v.CST);
    Linha(s, p, "modBC", v.modBC);
    Linha(s, p, "pRedBC", v.pRedBC);
    Linha(s, p, "vBC", v.vBC);
    Linha(s, p, "pICMS", v.pICMS);
    Linha(s, p, "vICMS", v.vICMS);
    Linha(s, p, "modBCST", v.modBCST);
    Linha(s, p, "pMVAST", v.pMVAST);
    Linha(s, p, "pRedBCST", v.pRedBCST);
    Linha(s, p, "vBCST", v.vBCST);
    Linha(s, p, "pICMSST", v.pICMSST);
    Linha(s, p, "vICMSST", v.vICMSST);
    Linha(s, p, "UFST", v.UFST);
    Linha(s, p, "pBCOp", v.pBCOp);
    Linha(s, p, "vBCSTRet", v.vBCSTRet);
    Linha(s, p, "vICMSSTRet", v.vICMSSTRet);
    Linha(s, p, "motDesICMS", v.motDesICMS);
    Linha(s, p, "indDeduzDeson", v.indDeduzDeson);
    Linha(s, p, "pCredSN", v.pCredSN);
    Linha(s, p, "vCredICMSSN", v.vCredICMSSN);
    Linha(s, p, "vBCSTDest", v.vBCSTDest);
    Linha(s, p, "vICMSSTDest", v.vICMSSTDest);
    Linha(s, p, "vICMSDeson", v.vICMSDeson);
    Linha(s, p, "vICMSOp", v.vICMSOp);
    Linha(s, p, "pDif", v.pDif);
    Linha(s, p, "vICMSDif", v.vICMSDif);
    Linha(s, p, "pST", v.pST);
    Linha(s, p, "vBCFCP", v.vBCFCP);
    Linha(s, p, "pFCP", v.pFCP);
    Linha(s, p, "vFCP", v.vFCP);
    Linha(s, p, "pFCPDif", v.pFCPDif);
    Linha(s, p, "vFCPDif", v.vFCPDif);
    Linha(s, p, "vFCPEfet", v.vFCPEfet);
    Linha(s, p, "vBCFCPST", v.vBCFCPST);
    Linha(s, p, "pFCPST", v.pFCPST);
    Linha(s, p, "vFCPST", v.vFCPST);
    Linha(s, p, "vBCFCPSTRet", v.vBCFCPSTRet);
    Linha(s, p, "pFCPSTRet", v.pFCPSTRet);
    Linha(s, p, "vFCPSTRet", v.vFCPSTRet);
    Linha(s, p, "pRedBCEfet", v.pRedBCEfet);
    Linha(s, p, "vBCEfet", v.vBCEfet);
    Linha(s, p, "pICMSEfet", v.pICMSEfet);
    Linha(s, p, "vICMSEfet", v.vICMSEfet);
    Linha(s, p, "vICMSSubstituto", v.vICMSSubstituto);
}
void Despeja(QTextStream& s, const QString& p, const TIPI& v) {
    Linha(s, p, "clEnq", v.clEnq);
    Linha(s, p, "CNPJProd", v.CNPJProd);
    Linha(s, p, "cSelo", v.cSelo);
    Linha(s, p, "qSelo", v.qSelo);
    Linha(s, p, "cEnq", v.cEnq);
    Linha(s, p, "CST", v.CST);
    Linha(s, p, "vBC", v.vBC);
    Linha(s, p, "pIPI", v.pIPI);
    Linha(s, p, "vIPI", v.vIPI);
}
void Despeja(QTextStream& s, const QString& p, const TII& v) {
    Linha(s, p, "vBC", v.vBC);
    Linha(s, p, "vDespAdu", v.vDespAdu);
    Linha(s, p, "vII", v.vII);
    Linha(s, p, "vIOF", v.vIOF);
}
// The percentage form (vBC, pPIS) and the quantity form (qBCProd, vAliqProd) are both written, so
// a reader that filled the wrong pair would show in either.
void Despeja(QTextStream& s, const QString& p, const TPIS& v) {
    Linha(s, p, "CST", v.CST);
    Linha(s, p, "vBC", v.vBC);
    Linha(s, p, "pPIS", v.pPIS);
    Linha(s, p, "vPIS", v.vPIS);
    Linha(s, p, "qBCProd", v.qBCProd);
    Linha(s, p, "vAliqProd", v.vAliqProd);
}
// Unlike TPIS it has no CST line, and it ends with indSomaPISST. TCOFINS and TCOFINSST differ in
// the same way.
void Despeja(QTextStream& s, const QString& p, const TPISST& v) {
    Linha(s, p, "vBC", v.vBC);
    Linha(s, p, "pPIS", v.pPIS);
    Linha(s, p, "vPIS", v.vPIS);
    Linha(s, p, "qBCProd", v.qBCProd);
    Linha(s, p, "vAliqProd", v.vAliqProd);
    Linha(s, p, "indSomaPISST", v.indSomaPISST);
}
void Despeja(QTextStream& s, const QString& p, const TCOFINS& v) {
    Linha(s, p, "CST", v.CST);
    Linha(s, p, "vBC", v.vBC);
    Linha(s, p, "pCOFINS", v.pCOFINS);
    Linha(s, p, "vCOFINS", v.vCOFINS);
    Linha(s, p, "qBCProd", v.qBCProd);
    Linha(s, p, "vAliqProd", v.vAliqProd);
}
void Despeja(QTextStream& s, const QString& p, const TCOFINSST& v) {
    Linha(s, p, "vBC", v.vBC);
    Linha(s, p, "pCOFINS", v.pCOFINS);
    Linha(s, p, "vCOFINS", v.vCOFINS);
    Linha(s, p, "qBCProd", v.qBCProd);
    Linha(s, p, "vAliqProd", v.vAliqProd);
    Linha(s, p, "indSomaCOFINSST", v.indSomaCOFINSST);
}
// Called for every item, goods included, because TImposto does not ask which tax applies. For
// goods the lines show the values the model holds when nothing was read.
void Despeja(QTextStream& s, const QString& p, const TISSQN& v) {
    Linha(s, p, "vBC", v.vBC);
    Linha(s, p, "vAliq", v.vAliq);
    Linha(s, p, "vISSQN", v.vISSQN);
    Linha(s, p, "cMunFG", v.cMunFG);
    Linha(s, p, "cListServ", v.cListServ);
    Linha(s, p, "cSitTrib", v.cSitTrib);
    Linha(s, p, "vDeducao", v.vDeducao);
    Linha(s, p, "vOutro", v.vOutro);
    Linha(s, p, "vDescIncond", v.vDescIncond);
    Linha(s, p, "vDescCond", v.vDescCond);
    Linha(s, p, "indISSRet", v.indISSRet);
    Linha(s, p, "vISSRet", v.vISSRet);
    Linha(s, p, "indISS", v.indISS);
    Linha(s, p, "cServico", v.cServico);
    Linha(s, p, "cMun", v.cMun);
    Linha(s, p, "cPais", v.cPais);
    Linha(s, p, "nProcesso", v.nProcesso);
    Linha(s, p, "indIncentivo", v.indIncentivo);
}
void Despeja(QTextStream& s, const QString& p, const TICMSUFDest& v) {
    Linha(s, p, "vBCUFDest", v.vBCUFDest);
    Linha(s, p, "pFCPUFDest", v.pFCPUFDest);
    Linha(s, p, "pICMSUFDest", v.pICMSUFDest);
    Linha(s, p, "pICMSInter", v.pICMSInter);
    Linha(s, p, "pICMSInterPart", v.pICMSInterPart);
    Linha(s, p, "vFCPUFDest", v.vFCPUFDest);
    Linha(s, p, "vICMSUFDest", v.vICMSUFDest);
    Linha(s, p, "vICMSUFRemet", v.vICMSUFRemet);
    Linha(s, p, "vBCFCPUFDest", v.vBCFCPUFDest);
}
void Despeja(QTextStream& s, const QString& p, const TImpostoDevolvido& v) {
    Linha(s, p, "pDevol", v.pDevol);
    Linha(s, p, "vIPIDevol", v.vIPIDevol);
}
// The addition's values (nAdicao, nSeqAdic, cFabricante, vDescDI) sit on the declaration itself,
// and a product holds a single TDI. The path therefore has no index, as in Produtos[0].DI.nAdicao.
void Despeja(QTextStream& s, const QString& p, const TDI& v) {
    Linha(s, p, "nDI", v.nDI);
    Linha(s, p, "dDI", v.dDI);
    Linha(s, p, "xLocDesemb", v.xLocDesemb);
    Linha(s, p, "UFDesemb", v.UFDesemb);
    Linha(s, p, "dDesemb", v.dDesemb);
    Linha(s, p, "tpViaTransp", v.tpViaTransp);
    Linha(s, p, "vAFRMM", v.vAFRMM);
    Linha(s, p, "tpIntermedio", v.tpIntermedio);
    Linha(s, p, "CNPJ", v.CNPJ);
    Linha(s, p, "UFTerceiro", v.UFTerceiro);
    Linha(s, p, "cExportador", v.cExportador);
    Linha(s, p, "nAdicao", v.nAdicao);
    Linha(s, p, "nSeqAdic", v.nSeqAdic);
    Linha(s, p, "cFabricante", v.cFabricante);
    Linha(s, p, "vDescDI", v.vDescDI);
}
void Despeja(QTextStream& s, const QString& p, const TVeiculos& v) {
    Linha(s, p, "tpOp", v.tpOp);
    Linha(s, p, "chassi", v.chassi);
    Linha(s, p, "cCor", v.cCor);
    Linha(s, p, "xCor", v.xCor);
    Linha(s, p, "pot", v.pot);
    Linha(s, p, "CM3", v.CM3);
    Linha(s, p, "pesoL", v.pesoL);
    Linha(s, p, "pesoB", v.pesoB);
    Linha(s, p, "nSerie", v.nSerie);
    Linha(s, p, "tpComb", v.tpComb);
    Linha(s, p, "nMotor", v.nMotor);
    Linha(s, p, "CMKG", v.CMKG);
    Linha(s, p, "dist", v.dist);
    Linha(s, p, "RENAVAM", v.RENAVAM);
    Linha(s, p, "anoMod", v.anoMod);
    Linha(s, p, "anoFab", v.anoFab);
    Linha(s, p, "tpPint", v.tpPint);
    Linha(s, p, "tpVeic", v.tpVeic);
    Linha(s, p, "espVeic", v.espVeic);
    Linha(s, p, "VIN", v.VIN);
    Linha(s, p, "condVeic", v.condVeic);
    Linha(s, p, "cMod", v.cMod);
    Linha(s, p, "cCorDENATRAN", v.cCorDENATRAN);
    Linha(s, p, "lota", v.lota);
    Linha(s, p, "tpRest", v.tpRest);
}
// Only the four ICMS values are here; the fuel's code and description are cProdANP and descANP of
// the product.
void Despeja(QTextStream& s, const QString& p, const TCombustivel& v) {
    Linha(s, p, "vBCICMS", v.vBCICMS);
    Linha(s, p, "vICMS", v.vICMS);
    Linha(s, p, "vBCICMSST", v.vBCICMSST);
    Linha(s, p, "vICMSST", v.vICMSST);
}
// Splits an item's taxes into nine nested objects, each required to exist. The quoted names follow
// the members' mixed case, so the paths read Imposto.ICMS. but Imposto.Pis. and Imposto.Cofins.
// The returned tax is not among them: TProduto writes ImpostoDevolvido itself.
void Despeja(QTextStream& s, const QString& p, const TImposto& v) {
    Linha(s, p, "vTotTrib", v.vTotTrib);
    Despeja(s, p + QStringLiteral("ICMS."), *v.ICMS);
    Despeja(s, p + QStringLiteral("IPI."), *v.IPI);
    Despeja(s, p + QStringLiteral("II."), *v.II);
    Despeja(s, p + QStringLiteral("Pis."), *v.Pis);
    Despeja(s, p + QStringLiteral("PisST."), *v.PisST);
    Despeja(s, p + QStringLiteral("Cofins."), *v.Cofins);
    Despeja(s, p + QStringLiteral("CofinsST."), *v.CofinsST);
    Despeja(s, p + QStringLiteral("ISSQN."), *v.ISSQN);
    Despeja(s, p + QStringLiteral("ICMSUFDest."), *v.ICMSUFDest);
}
void Despeja(QTextStream& s, const QString& p, const TProduto& v) {
    Linha(s, p, "nItem", v.nItem);
    Linha(s, p, "cProd", v.cProd);
    Linha(s, p, "cEAN", v.cEAN);
    Linha(s, p, "cBarra", v.cBarra);
    Linha(s, p, "xProd", v.xProd);
    Linha(s, p, "NCM", v.NCM);
    Linha(s, p, "NVE", v.NVE);
    Linha(s, p, "CEST", v.CEST);
    Linha(s, p, "EXTIPI", v.EXTIPI);
    Linha(s, p, "genero", v.genero);
    Linha(s, p, "CFOP", v.CFOP);
    Linha(s, p, "uCom", v.uCom);
    Linha(s, p, "qCom", v.qCom);
    Linha(s, p, "vUnCom", v.vUnCom);
    Linha(s, p, "vProd", v.vProd);
    Linha(s, p, "cEANTrib", v.cEANTrib);
    Linha(s, p, "cBarraTrib", v.cBarraTrib);
    Linha(s, p, "uTrib", v.uTrib);
    Linha(s, p, "qTrib", v.qTrib);
    Linha(s, p, "vUnTrib", v.vUnTrib);
    Linha(s, p, "vFrete", v.vFrete);
    Linha(s, p, "vSeg", v.vSeg);
    Linha(s, p, "vDesc", v.vDesc);
    Linha(s, p, "vOutro", v.vOutro);
    Linha(s, p, "indTot", v.indTot);
    Linha(s, p, "xPed", v.xPed);
    Linha(s, p, "nItemPed", v.nItemPed);
    Linha(s, p, "cProdANP", v.cProdANP);
    Linha(s, p, "descANP", v.descANP);
    // Vehicle, import and fuel data are written for every product, also for one that has none of
    // them. An item thus takes the same block of lines each time, and data wrongly carried over
    // from the item before would show in it.
    Despeja(s, p + QStringLiteral("veicProd."), *v.veicProd);
    Despeja(s, p + QStringLiteral("DI."), *v.DI);
    Linha(s, p, "nFCI", v.nFCI);
    Despeja(s, p + QStringLiteral("Combustivel."), *v.Combustivel);
    Despeja(s, p + QStringLiteral("Imposto."), *v.Imposto);
    Despeja(s, p + QStringLiteral("ImpostoDevolvido."), *v.ImpostoDevolvido);
    Linha(s, p, "infAdProd", v.infAdProd);
    Linha(s, p, "IndicadorEscala", v.IndicadorEscala);
    Linha(s, p, "CNPJFab", v.CNPJFab);
    Linha(s, p, "CodBeneficioFiscal", v.CodBeneficioFiscal);
    Linha(s, p, "CCredPresumido", v.CCredPresumido);
    Linha(s, p, "PCredPresumido", v.PCredPresumido);
    Linha(s, p, "VCredPresumido", v.VCredPresumido);
    Linha(s, p, "CodBenefFiscalRBC", v.CodBenefFiscalRBC);
}
// Totals are written as the model holds them. Nothing here adds up the items, so the test notices
// a changed total but not one that disagrees with the products.
void Despeja(QTextStream& s, const QString& p, const TTotalICMS& v) {
    Linha(s, p, "vBC", v.vBC);
    Linha(s, p, "vICMS", v.vICMS);
    Linha(s, p, "vICMSDeson", v.vICMSDeson);
    Linha(s, p, "vFCPUFDest", v.vFCPUFDest);
    Linha(s, p, "vICMSUFDest", v.vICMSUFDest);
    Linha(s, p, "vICMSUFRemet", v.vICMSUFRemet);
    Linha(s, p, "vBCST", v.vBCST);
    Linha(s, p, "vST", v.vST);
    Linha(s, p, "vProd", v.vProd);
    Linha(s, p, "vFrete", v.vFrete);
    Linha(s, p, "vSeg", v.vSeg);
    Linha(s, p, "vDesc", v.vDesc);
    Linha(s, p, "vII", v.vII);
    Linha(s, p, "vIPI", v.vIPI);
    Linha(s, p, "vPIS", v.vPIS);
    Linha(s, p, "vCOFINS", v.vCOFINS);
    Linha(s, p, "vOutro", v.vOutro);
    Linha(s, p, "vNF", v.vNF);
    Linha(s, p, "vFCP", v.vFCP);
    Linha(s, p, "vFCPST", v.vFCPST);
    Linha(s, p, "vFCPSTRet", v.vFCPSTRet);
    Linha(s, p, "vIPIDevol", v.vIPIDevol);
    Linha(s, p, "vBCFCPUFDest", v.vBCFCPUFDest);
    Linha(s, p, "vTotTrib", v.vTotTrib);
}
void Despeja(QTextStream& s, const QString& p, const TTotalISSQN& v) {
    Linha(s, p, "vServ", v.vServ);
    Linha(s, p, "vBC", v.vBC);
    Linha(s, p, "vISS", v.vISS);
    Linha(s, p, "vPIS", v.vPIS);
    Linha(s, p, "vCOFINS", v.vCOFINS);
    Linha(s, p, "dCompet", v.dCompet);
    Linha(s, p, "vDeducao", v.vDeducao);
    Linha(s, p, "vOutro", v.vOutro);
    Linha(s, p, "vDescIncond", v.vDescIncond);
    Linha(s, p, "vDescCond", v.vDescCond);
    Linha(s, p, "vISSRet", v.vISSRet);
    Linha(s, p, "cRegTrib", v.cRegTrib);
}
void Despeja(QTextStream& s, const QString& p, const TTotalRetencaoTributos& v) {
    Linha(s, p, "vRetPIS", v.vRetPIS);
    Linha(s, p, "vRetCOFINS", v.vRetCOFINS);
    Linha(s, p, "vRetCSLL", v.vRetCSLL);
    Linha(s, p, "vBCIRRF", v.vBCIRRF);
    Linha(s, p, "vIRRF", v.vIRRF);
    Linha(s, p, "vBCRetPrev", v.vBCRetPrev);
    Linha(s, p, "vRetPrev", v.vRetPrev);
}
// The root of the walk, called with an empty p, so the paths start at names such as Identificacao.
// Besides the invoice's data it writes the model's other plain members, so a change of their
// initial values shows in the kept texts as well. The access key and the protocol are absent here,
// since Leitura writes them before this call.
void Despeja(QTextStream& s, const QString& p, const TNotaFiscalEletronica& v) {
    Despeja(s, p + QStringLiteral("Identificacao."), *v.Identificacao);
    Despeja(s, p + QStringLiteral("Emitente."), *v.Emitente);
    Despeja(s, p + QStringLiteral("Destinatario."), *v.Destinatario);
    // The path counts from 0 while nItem is the item's own number, so Produtos[0] is normally the
    // item with nItem 1.
    for (std::size_t i = 0; i < v.Produtos.size(); ++i) {
        Despeja(s, p + QStringLiteral("Produtos[%1].").arg(i), *v.Produtos[i]);
    }
    Despeja(s, p + QStringLiteral("TotalICMS."), *v.TotalICMS);
    Despeja(s, p + QStringLiteral("TotalISSQN."), *v.TotalISSQN);
    Despeja(s, p + QStringLiteral("TotalRetencaoTributos."), *v.TotalRetencaoTributos);
    Despeja(s, p + QStringLiteral("Frete."), *v.Frete);
    // The invoice's billing data has no overload; the dotted names give the same form of path as a
    // nested call would.
    Linha(s, p, "Fatura.nFat", v.Fatura->nFat);
    Linha(s, p, "Fatura.vOrig", v.Fatura->vOrig);
    Linha(s, p, "Fatura.vDesc", v.Fatura->vDesc);
    Linha(s, p, "Fatura.vLiq", v.Fatura->vLiq);
    for (std::size_t i = 0; i < v.Titulos.size(); ++i) {
        Despeja(s, p + QStringLiteral("Titulos[%1].").arg(i), *v.Titulos[i]);
    }
    for (std::size_t i = 0; i < v.ObsCont.size(); ++i) {
        Despeja(s, p + QStringLiteral("ObsCont[%1].").arg(i), *v.ObsCont[i]);
    }
    Despeja(s, p + QStringLiteral("Exporta."), *v.Exporta);
    Linha(s, p, "infAdFisco", v.infAdFisco);
    Linha(s, p, "infCpl", v.infCpl);
    Linha(s, p, "ImpValDesc", v.ImpValDesc);
    Linha(s, p, "ImpTotDesc", v.ImpTotDesc);
    Linha(s, p, "ImpPerDesc", v.ImpPerDesc);
    Linha(s, p, "NaoImpIPIItem", v.NaoImpIPIItem);
    Linha(s, p, "ImpDtHrSaida", v.ImpDtHrSaida);
    Linha(s, p, "ImpCRT", v.ImpCRT);
    Linha(s, p, "TranspBranco", v.TranspBranco);
    Linha(s, p, "PreencherXPag", v.PreencherXPag);
    Linha(s, p, "Versao", v.Versao);
    Linha(s, p, "RegDpec", v.RegDpec);
    for (std::size_t i = 0; i < v.AutXML.size(); ++i) {
        Despeja(s, p + QStringLiteral("AutXML[%1].").arg(i), *v.AutXML[i]);
    }
    for (std::size_t i = 0; i < v.Pag.size(); ++i) {
        Despeja(s, p + QStringLiteral("Pag[%1].").arg(i), *v.Pag[i]);
    }
    for (std::size_t i = 0; i < v.InfIntermed.size(); ++i) {
        Despeja(s, p + QStringLiteral("InfIntermed[%1].").arg(i), *v.InfIntermed[i]);
    }
    Linha(s, p, "TimeZone", v.TimeZone);
    Linha(s, p, "vTroco", v.vTroco);
    Despeja(s, p + QStringLiteral("RespTecnico."), *v.RespTecnico);
    Despeja(s, p + QStringLiteral("LocalEntrega."), *v.LocalEntrega);
    Despeja(s, p + QStringLiteral("LocalRetirada."), *v.LocalRetirada);
    Despeja(s, p + QStringLiteral("Compra."), *v.Compra);
    for (std::size_t i = 0; i < v.ObsFisco.size(); ++i) {
        Despeja(s, p + QStringLiteral("ObsFisco[%1].").arg(i), *v.ObsFisco[i]);
    }
    Linha(s, p, "GeraIndSomaPISCOFINSST", v.GeraIndSomaPISCOFINSST);
    Linha(s, p, "GeraCBarra", v.GeraCBarra);
    Linha(s, p, "GeraICMSPART", v.GeraICMSPART);
    Linha(s, p, "Vigencia_NT2021_004", v.Vigencia_NT2021_004);
    Linha(s, p, "Vigencia_NT2019_001", v.Vigencia_NT2019_001);
    Linha(s, p, "Vigencia_NT2023_004", v.Vigencia_NT2023_004);
    Linha(s, p, "UsaVornTef", v.UsaVornTef);
    Linha(s, p, "MeioPlendo", v.MeioPlendo);
    Linha(s, p, "NProc", v.NProc);
    Linha(s, p, "IndProc", v.IndProc);
    Linha(s, p, "TpAto", v.TpAto);
}

// Turns one file into its full text. A failed read is not left out: the first two lines record the
// result and the message, and the model is still written in whatever state the reader left it, so
// fixtures that must be refused are compared as well.
QString Leitura(const QString& caminho) {
    QFile arquivo(caminho);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this function
    // returns a string. After a failed open the run goes on with empty input.
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly)) << caminho.toStdString();
    // A new object for each file, so no value can come from the file read before it.
    TNotaFiscalEletronica nota;
    QString erro;
    const bool falhou = XMLToNotaFiscal(arquivo.readAll(), nota, erro);
    QString texto;
    QTextStream s(&texto);
    // The bool goes to the integer overload and is written as 1 or 0.
    Linha(s, QString(), "falhou", falhou);
    // erro starts as a null string, so (null) here means that the reader did not touch it, while
    // "" means that it set an empty message.
    Linha(s, QString(), "erro", erro);
    Linha(s, QString(), "ChaveDeAcesso", nota.ChaveDeAcesso());
    Despeja(s, QStringLiteral("Protocolo."), nota.Protocolo());
    Despeja(s, QString(), nota);
    // Makes sure that whatever the stream still holds is in texto before it is returned, as the
    // stream itself is destroyed only afterwards.
    s.flush();
    return texto;
}

}  // namespace

// Runs in one of two modes over the same list of files: it either compares each text with the kept
// one or overwrites the kept one. Every file is read the same way in both, so what is recorded is
// exactly what a later run compares.
TEST(LeituraCompleta, EverySampleAndFixtureReadsTheValuesKeptForIt) {
    const QString fonte = PastaFonte();
    const QString esperados = fonte + QStringLiteral("/tests/fiscal/nfe/fixtures/leituras/");
    // Only the number 1 turns writing on. An unset variable, or a word such as yes, gives 0 and
    // the test compares.
    const bool grava = qEnvironmentVariableIntValue("QUELTA_GRAVA_LEITURAS") == 1;
    QStringList arquivos;
    for (const QString& pasta :
         {fonte + QStringLiteral("/samples"), fonte + QStringLiteral("/tests/fiscal/nfe/fixtures")}) {
        const QDir dir(pasta);
        // Lists only the files directly in each folder, so nothing below fixtures is picked up,
        // the leituras folder included.
        for (const QString& nome :
             dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files)) {
            arquivos.append(dir.filePath(nome));
        }
    }
    // With a wrong source folder the list would be empty and the loop would pass without comparing
    // anything. At least 21 files are required.
    ASSERT_GT(arquivos.size(), 20);
    for (const QString& caminho : arquivos) {
        SCOPED_TRACE(caminho.toStdString());
        const QString texto = Leitura(caminho);
        // The whole file name is kept and .txt added: nota.xml is compared with
        // leituras/nota.xml.txt. The source folder is not part of the name, so a sample and a
        // fixture must not be called the same or they would share one text.
        QFile esperado(esperados + QFileInfo(caminho).fileName() + QStringLiteral(".txt"));
        if (grava) {
            // Truncating keeps the tail of a longer old text from staying behind. QFile does not
            // create folders, so leituras must already exist.
            ASSERT_TRUE(esperado.open(QIODevice::WriteOnly | QIODevice::Truncate));
            esperado.write(texto.toUtf8());
            // Nothing is compared in this mode, so a pass says only that the files could be
            // opened. Check the differences in the written texts, then run again without the
            // variable.
            continue;
        }
        // A new sample or fixture needs its text recorded first; without it the test stops here
        // and the files after it are not compared.
        ASSERT_TRUE(esperado.open(QIODevice::ReadOnly)) << esperado.fileName().toStdString();
        // A difference is reported and the loop goes on, so one run shows all the files that
        // changed. The file is opened without the Text flag, so its line ends must be plain \n, as
        // Linha writes them.
        EXPECT_EQ(QString::fromUtf8(esperado.readAll()), texto);
    }
}
