/*
 * Turns each sale operation into a wrapped SOAP call and hands the caller a typed result to own.
 * The public methods only name the operation and its arguments; Invoke puts the header in front,
 * makes the call and gives the answer its class. Before main runs, a static initializer registers
 * the port, its parameters and all the data types with their namespaces, which the runtime relies
 * on to write requests and read replies. An operation or type added here therefore also needs its
 * entry in RegistraFiVenda.
 */
#include "core/net/soap/FiVenda.h"

namespace FiVenda {

// Bank reference, supplier and personal reference use one field table for their In and Out
// classes, so a change to such a table alters both requests and replies. Address, spouse, customer
// forms and vehicle have a separate table for each direction.
SOAP_CLASS_TYPE(FIHeader, TRemotable, FI_HEADER_FIELDS)
SOAP_CLASS_TYPE(FIResult, TRemotable, FI_RESULT_FIELDS)
SOAP_CLASS_TYPE(EnderecoIn, TRemotable, FI_ENDERECO_IN)
SOAP_CLASS_TYPE(ReferenciaBancariaIn, TRemotable, FI_REFERENCIA_BANCARIA)
SOAP_CLASS_TYPE(FornecedorIn, TRemotable, FI_FORNECEDOR)
SOAP_CLASS_TYPE(ReferenciaPessoalIn, TRemotable, FI_REFERENCIA_PESSOAL)
SOAP_CLASS_TYPE(ConjugeIn, TRemotable, FI_CONJUGE_IN)
SOAP_CLASS_TYPE(FichaCadastralPFIn, TRemotable, FI_FICHA_PF_IN)
SOAP_CLASS_TYPE(FichaCadastralPJIn, TRemotable, FI_FICHA_PJ_IN)
SOAP_CLASS_TYPE(VeiculoIn, TRemotable, FI_VEICULO_IN)
SOAP_CLASS_TYPE(EnderecoOut, TRemotable, FI_ENDERECO_OUT)
SOAP_CLASS_TYPE(ReferenciaBancariaOut, TRemotable, FI_REFERENCIA_BANCARIA)
SOAP_CLASS_TYPE(FornecedorOut, TRemotable, FI_FORNECEDOR)
SOAP_CLASS_TYPE(ReferenciaPessoalOut, TRemotable, FI_REFERENCIA_PESSOAL)
SOAP_CLASS_TYPE(ConjugeOut, TRemotable, FI_CONJUGE_OUT)
SOAP_CLASS_TYPE(FichaCadastralPFOut, TRemotable, FI_FICHA_PF_OUT)
SOAP_CLASS_TYPE(FichaCadastralPJOut, TRemotable, FI_FICHA_PJ_OUT)
SOAP_CLASS_TYPE(PropostaCreditoOut, TRemotable, FI_PROPOSTA_CREDITO)
SOAP_CLASS_TYPE(ItemAgregadoOut, TRemotable, FI_ITEM_AGREGADO)
SOAP_CLASS_TYPE(ReceitaFinanceiraOut, TRemotable, FI_RECEITA_FINANCEIRA)
SOAP_CLASS_TYPE(SisDiaIncidenciaOut, TRemotable, FI_INCIDENCIA)
SOAP_CLASS_TYPE(VeiculoOut, TRemotable, FI_VEICULO_OUT)
SOAP_CLASS_TYPE(VendaCompletaOut, TRemotable, FI_VENDA_COMPLETA)
SOAP_CLASS_TYPE(VendasAbertasResult, FIResult, FI_VENDAS_ABERTAS)
SOAP_CLASS_TYPE(FechamentoVendaResult, FIResult, FI_FECHAMENTO)
SOAP_CLASS_TYPE(StatusVendaResult, FIResult, FI_STATUS_VENDA)

namespace {

// Must match between client and registration, so both use this constant. It has to stay above
// Registered, whose initializer reads it.
const QString PortType = QStringLiteral("VendaPortType");

// The name is the element name the service expects, so it must match the operation's parameter
// exactly, including case.
TSoapParam Inteiro(const char* name, int value) {
    return TSoapParam::OfInteger(QString::fromLatin1(name), value);
}

TSoapParam Texto(const char* name, const QString& value) {
    return TSoapParam::OfText(QString::fromLatin1(name), value);
}

}  // namespace

VendaPortType::VendaPortType(TSoapSettings settings) : client_(PortType, std::move(settings)) {}

// T is used twice: its Type() tells the runtime what to build, and RetornoFi then casts to it
// without a check, so both must stay the same class. The template body is in this .cpp, so calls
// that instantiate it belong here too.
template <class T>
std::unique_ptr<T> VendaPortType::Invoke(const QString& operation, const FIHeader* header,
                                         std::vector<TSoapParam> params) const {
    // The header leads the parameters of every operation; faturaPedido, for example, sends header,
    // numeroPedidoDMS, numeroNotaFiscal, dataFaturamento. The vector was taken by value, so the
    // caller's list is not changed.
    params.insert(params.begin(), TSoapParam::OfObject(QStringLiteral("header"), header));
    return RetornoFi<T>(client_.InvokeWrapped(operation, params, T::Type()));
}

// Identified by propostaID alone, whereas the status, closing, cancelling and invoicing calls take
// numeroPedidoDMS.
std::unique_ptr<FIResult> VendaPortType::reabrirVenda(const FIHeader* header, int propostaID) const {
    return Invoke<FIResult>(QStringLiteral("reabrirVenda"), header, {Inteiro("propostaID", propostaID)});
}

// The date is passed on as the text given, with no parsing or format check, so the caller must
// supply it in the form the service expects.
std::unique_ptr<FIResult> VendaPortType::faturaPedido(const FIHeader* header, int numeroPedidoDMS,
                                                      int numeroNotaFiscal,
                                                      const QString& dataFaturamento) const {
    return Invoke<FIResult>(
        QStringLiteral("faturaPedido"), header,
        {Inteiro("numeroPedidoDMS", numeroPedidoDMS), Inteiro("numeroNotaFiscal", numeroNotaFiscal),
         Texto("dataFaturamento", dataFaturamento)});
}

// The result class extends FIResult, so message_ and statusCode are available next to the fields
// of its own table.
std::unique_ptr<StatusVendaResult> VendaPortType::statusVenda(const FIHeader* header,
                                                              int numeroPedidoDMS) const {
    return Invoke<StatusVendaResult>(QStringLiteral("statusVenda"), header,
                                     {Inteiro("numeroPedidoDMS", numeroPedidoDMS)});
}

std::unique_ptr<FechamentoVendaResult> VendaPortType::fechaVenda(const FIHeader* header,
                                                                 int numeroPedidoDMS) const {
    return Invoke<FechamentoVendaResult>(QStringLiteral("fechaVenda"), header,
                                         {Inteiro("numeroPedidoDMS", numeroPedidoDMS)});
}

// Three of the arguments are plain integers, so the compiler does not notice a swapped pair. What
// ties each value to the service is the name beside it in the list.
std::unique_ptr<FIResult> VendaPortType::fechaVendaConfirma(const FIHeader* header, int status,
                                                            const QString& mensagem, int propostaID,
                                                            int numeroPedidoDMS,
                                                            const QString& chassi) const {
    return Invoke<FIResult>(
        QStringLiteral("fechaVendaConfirma"), header,
        {Inteiro("status", status), Texto("mensagem", mensagem), Inteiro("propostaID", propostaID),
         Inteiro("numeroPedidoDMS", numeroPedidoDMS), Texto("chassi", chassi)});
}

// Takes the same arguments as cancelaVenda; only the operation name tells the two requests apart.
std::unique_ptr<FIResult> VendaPortType::cancelaPedido(const FIHeader* header, int numeroPedidoDMS) const {
    return Invoke<FIResult>(QStringLiteral("cancelaPedido"), header,
                            {Inteiro("numeroPedidoDMS", numeroPedidoDMS)});
}

// The three objects go through the same OfObject as the header and are registered with the same
// nillable flag, so a null pointer is sent as nil. The method does not check which of the two
// customer forms is filled in.
std::unique_ptr<FIResult> VendaPortType::iniciaVenda(const FIHeader* header, const VeiculoIn* veiculo,
                                                     const FichaCadastralPFIn* fichaPF,
                                                     const FichaCadastralPJIn* fichaPJ) const {
    return Invoke<FIResult>(QStringLiteral("iniciaVenda"), header,
                            {TSoapParam::OfObject(QStringLiteral("veiculo"), veiculo),
                             TSoapParam::OfObject(QStringLiteral("fichaPF"), fichaPF),
                             TSoapParam::OfObject(QStringLiteral("fichaPJ"), fichaPJ)});
}

// Has no arguments of its own: the empty list still becomes a request with the header in it.
std::unique_ptr<VendasAbertasResult> VendaPortType::vendasEmAndamento(const FIHeader* header) const {
    return Invoke<VendasAbertasResult>(QStringLiteral("vendasEmAndamento"), header, {});
}

std::unique_ptr<FIResult> VendaPortType::cancelaVenda(const FIHeader* header, int numeroPedidoDMS) const {
    return Invoke<FIResult>(QStringLiteral("cancelaVenda"), header,
                            {Inteiro("numeroPedidoDMS", numeroPedidoDMS)});
}

// Needs the invoice number as well as the order number, the same pair that faturaPedido sends.
std::unique_ptr<FIResult> VendaPortType::cancelaFaturamento(const FIHeader* header, int numeroPedidoDMS,
                                                            int numeroNotaFiscal) const {
    return Invoke<FIResult>(
        QStringLiteral("cancelaFaturamento"), header,
        {Inteiro("numeroPedidoDMS", numeroPedidoDMS), Inteiro("numeroNotaFiscal", numeroNotaFiscal)});
}

void RegistraFiVenda() {
    const TFiSettings& settings = FiSettings();
    // Gives each listed operation its "header" and "return" entries. The names must be spelled as
    // in the Invoke calls above, or a method would call an operation that has no such entries.
    RegistraPortaFi(
        PortType,
        {QStringLiteral("reabrirVenda"), QStringLiteral("faturaPedido"), QStringLiteral("statusVenda"),
         QStringLiteral("fechaVenda"), QStringLiteral("fechaVendaConfirma"), QStringLiteral("cancelaPedido"),
         QStringLiteral("iniciaVenda"), QStringLiteral("vendasEmAndamento"), QStringLiteral("cancelaVenda"),
         QStringLiteral("cancelaFaturamento")},
        FIHeader::Type(), FIResult::Type());
    // These objects belong to the input namespace, not to that of the header, so each part needs
    // its own entry. The final true is the flag that makes it nillable.
    for (const char* part : {"veiculo", "fichaPF", "fichaPJ"})
        InvRegistry().RegisterParamInfo(PortType, QStringLiteral("iniciaVenda"), QString::fromLatin1(part),
                                        settings.InputParamsNamespace(), true);
    // Text arguments are registered as nillable with no namespace of their own. The integer
    // arguments get no entry, as a plain int cannot be null.
    InvRegistry().RegisterParamInfo(PortType, QStringLiteral("faturaPedido"),
                                    QStringLiteral("dataFaturamento"), {}, true);
    InvRegistry().RegisterParamInfo(PortType, QStringLiteral("fechaVendaConfirma"),
                                    QStringLiteral("mensagem"), {}, true);
    InvRegistry().RegisterParamInfo(PortType, QStringLiteral("fechaVendaConfirma"), QStringLiteral("chassi"),
                                    {}, true);

    TRemClassRegistry& registry = RemClassRegistry();
    // The result classes share the namespace of FIResult, their base, which RegistraPortaFi has
    // already registered together with FIHeader.
    for (const TRemotableType* type :
         {&VendasAbertasResult::Type(), &FechamentoVendaResult::Type(), &StatusVendaResult::Type()})
        registry.RegisterXSClass(*type, settings.ResultNamespace());
    // The namespace follows the direction: EnderecoIn belongs to the input one and EnderecoOut,
    // further down, to the output one. A class put in the wrong group would be written or looked
    // up under the wrong namespace.
    for (const TRemotableType* type :
         {&VeiculoIn::Type(), &FichaCadastralPFIn::Type(), &FichaCadastralPJIn::Type(), &ConjugeIn::Type(),
          &EnderecoIn::Type(), &ReferenciaBancariaIn::Type(), &FornecedorIn::Type(),
          &ReferenciaPessoalIn::Type()})
        registry.RegisterXSClass(*type, settings.InputParamsNamespace());
    // The lists have no class of their own here, so they are registered by name and namespace
    // only. Each name is "Array_Of_" plus the class of its elements.
    for (const char* list : {"Array_Of_EnderecoIn", "Array_Of_FornecedorIn", "Array_Of_ReferenciaBancariaIn",
                             "Array_Of_ReferenciaPessoalIn"})
        registry.RegisterXSInfo(QString::fromLatin1(list), settings.InputParamsNamespace());
    // Covers the types found inside replies. They are registered one by one, nested ones such as
    // ConjugeOut and ItemAgregadoOut included, so a new nested type needs its own place in this
    // list.
    for (const TRemotableType* type :
         {&VeiculoOut::Type(), &VendaCompletaOut::Type(), &FichaCadastralPFOut::Type(),
          &FichaCadastralPJOut::Type(), &ConjugeOut::Type(), &EnderecoOut::Type(),
          &ReferenciaBancariaOut::Type(), &FornecedorOut::Type(), &ReferenciaPessoalOut::Type(),
          &PropostaCreditoOut::Type(), &ItemAgregadoOut::Type(), &ReceitaFinanceiraOut::Type(),
          &SisDiaIncidenciaOut::Type()})
        registry.RegisterXSClass(*type, settings.OutputParamsNamespace());
    // As with the input lists, the names are plain strings that the compiler cannot check against
    // the classes, so renaming an element class means changing its entry here by hand.
    for (const char* list :
         {"Array_Of_VeiculoOut", "Array_Of_VendaCompletaOut", "Array_Of_EnderecoOut",
          "Array_Of_FornecedorOut", "Array_Of_ReferenciaBancariaOut", "Array_Of_ReferenciaPessoalOut",
          "Array_Of_ReceitaFinanceiraOut", "Array_Of_ItemAgregadoOut", "Array_Of_SisDiaIncidenciaOut"})
        registry.RegisterXSInfo(QString::fromLatin1(list), settings.OutputParamsNamespace());
}

namespace {
// The registration runs when the program starts.
const bool Registered = (RegistraFiVenda(), true);
}  // namespace

}  // namespace FiVenda
