/*
 * Each message is written once as a field-list macro that applies F to a kind, a field name and,
 * for nested objects and lists, an element class. SOAP_CLASS turns such a list into a class, and
 * several In and Out pairs share one list with different nested types. VendaPortType sends a
 * header with plain values or request objects, and its methods answer with FIResult or a class
 * derived from it. Classes are declared from the innermost outwards, because a list can name only
 * classes already declared above the point where it is expanded.
 */
#pragma once
// Client binding of the vehicle-financing service's sale port: start, close, confirm, cancel, bill,
// reopen and query the vehicle sales a dealer hands over, with the customer's registration data.
// Registered with the SOAP runtime at start-up.

#include "core/net/soap/FiComum.h"

namespace FiVenda {

// clang-format off
#define FI_ENDERECO_IN(F) F(Text, bairro) F(Text, cep) F(Text, cidade) F(Text, complemento) F(Text, logradouro) \
    F(Text, numero) F(Text, rua)
// Kept apart from the request's address because the fields differ: municipio, uf, atual and tipo
// exist only here, cidade and rua only in FI_ENDERECO_IN. Code that copies an answered address
// into a request has to map them one by one.
#define FI_ENDERECO_OUT(F) F(Text, atual) F(Text, bairro) F(Text, cep) F(Text, complemento) F(Text, logradouro) \
    F(Text, municipio) F(Text, numero) F(Text, tipo) F(Text, uf)
// Serves both ReferenciaBancariaIn and ReferenciaBancariaOut, so a field added here changes what
// is sent as well as what is read.
#define FI_REFERENCIA_BANCARIA(F) F(Text, agencia) F(Text, banco) F(Integer, clienteDesdeAno) \
    F(Integer, clienteDesdeMes) F(Text, contatoAgencia) F(Text, limiteChequeEspecial) F(Text, numeroConta) \
    F(Text, telefoneAgencia) F(Text, tipoConta)
#define FI_FORNECEDOR(F) F(Text, contato) F(Text, nome) F(Text, ramal) F(Text, telefone)
#define FI_REFERENCIA_PESSOAL(F) F(Text, nome) F(Text, ramal) F(Text, telefone) F(Text, tipoRelacao)
// The parameter Endereco is replaced as a whole token: FiVenda::Endereco becomes
// FiVenda::EnderecoIn or FiVenda::EnderecoOut, while the field name enderecoComercial stays as
// written.
#define FI_CONJUGE(F, Endereco) F(Text, cpf) F(Text, dataNascimento) F(Text, empresaCNPJ) F(Text, empresaNome) \
    F(Text, empresaTelefone) F(Object, enderecoComercial, FiVenda::Endereco) F(Integer, nacionalidade) \
    F(Text, naturalidadeMunicipio) F(Text, naturalidadeUF) F(Text, nome) F(Text, ocupacao) F(Text, renda) \
    F(Text, rg) F(Text, rgDataEmissao) F(Text, rgOrgaoEmissor) F(Text, rgOrgaoEmissorUF) \
    F(Integer, tempoServicoAnos) F(Integer, tempoServicoMeses)
// The class parameters let one list serve both directions. Replacement is case-sensitive, so
// Conjuge in the type position changes and the field name conjuge does not; a parameter must
// therefore never be spelled exactly like a field.
#define FI_FICHA_PF(F, Conjuge, Endereco, RefBancaria, RefPessoal) F(Text, CNH) \
    F(Object, conjuge, FiVenda::Conjuge) F(Text, cpf) F(Text, dataEmissaoCNH) F(Text, dataNascimento) \
    F(Text, email) F(List, enderecos, FiVenda::Endereco) F(Integer, estadoCivil) F(Text, fax) \
    F(Integer, grauInstrucao) F(Integer, nacionalidade) F(Text, naturalidadeMunicipio) F(Text, naturalidadeUF) \
    F(Text, nome) F(Text, nomeMae) F(Text, nomePai) F(Text, observacao) F(Integer, quantidadeDependentes) \
    F(List, referenciasBancarias, FiVenda::RefBancaria) F(List, referenciasPessoais, FiVenda::RefPessoal) \
    F(Text, rg) F(Text, rgDataEmissao) F(Text, rgOrgaoEmissor) F(Text, rgOrgaoEmissorUF) F(Text, sexo) \
    F(Text, telefoneCelular) F(Text, telefoneResidencial) F(Integer, tipoTelefonePrincipal)
#define FI_FICHA_PJ(F, Endereco, Fornecedor, RefBancaria) F(Text, capitalSocial) F(Text, cnpj) \
    F(Text, dataFundacao) F(Text, email) F(Object, endereco, FiVenda::Endereco) F(Integer, formaConstituicao) \
    F(List, fornecedores, FiVenda::Fornecedor) F(Text, nomeContador) F(Text, observacao) \
    F(Integer, origemCapital) F(Integer, quantidadeEmpregados) F(Text, ramoAtividade) F(Text, razaoSocial) \
    F(List, referenciasBancarias, FiVenda::RefBancaria) F(Text, registroJuntaComercial) F(Text, telefone) \
    F(Text, telefoneContador)
// SOAP_CLASS is given lists that take F alone, so these wrappers bind the remaining parameters.
// The classes bound in one wrapper must belong to the same direction: FI_FICHA_PF_IN passes
// ConjugeIn, whose own list in turn names EnderecoIn.
#define FI_CONJUGE_IN(F) FI_CONJUGE(F, EnderecoIn)
#define FI_CONJUGE_OUT(F) FI_CONJUGE(F, EnderecoOut)
#define FI_FICHA_PF_IN(F) FI_FICHA_PF(F, ConjugeIn, EnderecoIn, ReferenciaBancariaIn, ReferenciaPessoalIn)
#define FI_FICHA_PF_OUT(F) FI_FICHA_PF(F, ConjugeOut, EnderecoOut, ReferenciaBancariaOut, ReferenciaPessoalOut)
#define FI_FICHA_PJ_IN(F) FI_FICHA_PJ(F, EnderecoIn, FornecedorIn, ReferenciaBancariaIn)
#define FI_FICHA_PJ_OUT(F) FI_FICHA_PJ(F, EnderecoOut, FornecedorOut, ReferenciaBancariaOut)
#define FI_VEICULO_IN(F) F(Integer, anoFabricacao) F(Integer, anoModelo) F(Text, chassi) F(Text, codigoCor) \
    F(Text, codigoFIPE) F(Text, codigoModelo) F(Text, combustivel) F(Text, cpfVendedor) F(Text, descricaoCor) \
    F(Text, descricaoModelo) F(Text, numeroPropostaDMS) F(Integer, origemVeiculo) F(Text, pacoteBasico) \
    F(Text, pacoteOpcionais) F(Text, placa) F(Integer, quantidadePortas) F(Text, renavam) F(Text, tipo) \
    F(Text, valorVeiculo)
// Item of VendasAbertasResult. Its propostaId is Text, whereas the propostaID parameters of the
// port are int, so a caller that passes the value on has to convert it.
#define FI_VEICULO_OUT(F) F(Text, chassi) F(Text, cpfVendedor) F(Text, dataInicioVenda) \
    F(Text, numeroPropostaDMS) F(Text, propostaId)
// Amounts, rates and dates are declared Text, so turning them into numbers or dates is left to the
// code that reads the answer. Integer is used for fields such as codigo, numeroParcelas and
// status.
#define FI_PROPOSTA_CREDITO(F) F(Integer, calco) F(Integer, codigo) F(Text, codigoBanco) F(Text, codigoPlano) \
    F(Text, coeficiente) F(Text, dataEnvio) F(Text, dataPagamento) F(Text, dataPrevisaoPagamento) \
    F(Text, dataRetorno) F(Text, morvilaCodigoParcela) F(Text, morvilaCodigoPlano) F(Integer, fator) \
    F(Text, megaData) F(Integer, numeroParcelas) F(Text, observacao) F(Text, percentualComissaoCalco) \
    F(Text, percentualComissaoFator) F(Text, plus) F(Integer, status) F(Text, tab) F(Text, tacRetorno) \
    F(Text, tacVenda) F(Text, taxaMes) F(Text, taxaRegistroCartorio) F(Integer, tipoFinanciamento) \
    F(Text, valorBonusFixo) F(Text, valorEntrada) F(Text, valorFinanciado) F(Text, valorReceberBanco)
#define FI_ITEM_AGREGADO(F) F(Text, codigo) F(Text, codigoFornecedor) F(Text, cortesia) F(Text, descricao) \
    F(Text, embutidoFinanciamento) F(Integer, quantidade) F(Integer, tipo) F(Text, valorRepasse) \
    F(Text, valorUnitario)
#define FI_RECEITA_FINANCEIRA(F) F(Text, dataPrevisaoRecebimento) F(Text, dataRecebimento) F(Integer, tipo) \
    F(Text, valor) F(Text, valorDescontosGerais) F(Text, valorRetencaoCSSL) F(Text, valorRetencaoIR) \
    F(Text, valorRetencaoPISCOFINS)
#define FI_INCIDENCIA(F) F(Text, brinde) F(Text, embutidoFinanciamento) F(Text, incidencia) F(Text, tipoRetorno) \
    F(Text, valorRepasse) F(Text, valorVenda)
// Both sheets are declared, fichaPF for a person and fichaPJ for a company, and nothing in the
// list ties either to tipoPessoa, so test a sheet for presence before reading it. Added items,
// receipts and incidences are lists, but only one credit proposal is carried.
#define FI_VENDA_COMPLETA(F) F(Integer, anoFabricacao) F(Integer, anoModelo) F(Text, chassi) F(Text, codigoCor) \
    F(Text, codigoLojaDMS) F(Text, codigoModelo) F(Integer, codigoProposta) F(Integer, codigoPropostaDMS) \
    F(Text, cpfCNPJ) F(Text, cpfVendedor) F(Text, dataAutorizacaoFaturamento) F(Text, dataCancelamento) \
    F(Text, dataFechamento) F(Text, dataNotaVendaDMS) F(Text, dataVenda) F(Text, descricaoCor) \
    F(Text, descricaoModelo) F(Object, fichaPF, FiVenda::FichaCadastralPFOut) \
    F(Object, fichaPJ, FiVenda::FichaCadastralPJOut) F(Integer, fonteFinanciamento) \
    F(List, incidencias, FiVenda::SisDiaIncidenciaOut) F(List, itensAgregados, FiVenda::ItemAgregadoOut) \
    F(Text, nomeCliente) F(Text, observacao) F(Integer, origemVeiculo) F(Text, pacoteBasico) \
    F(Text, pacoteOpcionais) F(Text, placa) F(Integer, quantidadePortas) \
    F(List, receitasFinanceiras, FiVenda::ReceitaFinanceiraOut) F(Text, telefoneCliente) F(Text, tipoPessoa) \
    F(Text, tipoVeiculo) F(Object, ultimaPropostaCredito, FiVenda::PropostaCreditoOut) \
    F(Text, valorEntradaEspecie) F(Text, valorEntradaVU) F(Text, valorNotaFiscal) F(Text, valorTroco) \
    F(Text, valorVeiculo)
// The field is called vendas here and in FI_FECHAMENTO, but the items differ: the short VeiculoOut
// here, the full VendaCompletaOut there.
#define FI_VENDAS_ABERTAS(F) F(List, vendas, FiVenda::VeiculoOut)
#define FI_FECHAMENTO(F) F(List, vendas, FiVenda::VendaCompletaOut)
#define FI_STATUS_VENDA(F) F(Integer, statusVenda)
// clang-format on

SOAP_CLASS(FIHeader, TRemotable, FI_HEADER_FIELDS)
SOAP_CLASS(FIResult, TRemotable, FI_RESULT_FIELDS)

SOAP_CLASS(EnderecoIn, TRemotable, FI_ENDERECO_IN)
SOAP_CLASS(ReferenciaBancariaIn, TRemotable, FI_REFERENCIA_BANCARIA)
SOAP_CLASS(FornecedorIn, TRemotable, FI_FORNECEDOR)
SOAP_CLASS(ReferenciaPessoalIn, TRemotable, FI_REFERENCIA_PESSOAL)
SOAP_CLASS(ConjugeIn, TRemotable, FI_CONJUGE_IN)
SOAP_CLASS(FichaCadastralPFIn, TRemotable, FI_FICHA_PF_IN)
SOAP_CLASS(FichaCadastralPJIn, TRemotable, FI_FICHA_PJ_IN)
SOAP_CLASS(VeiculoIn, TRemotable, FI_VEICULO_IN)

SOAP_CLASS(EnderecoOut, TRemotable, FI_ENDERECO_OUT)
SOAP_CLASS(ReferenciaBancariaOut, TRemotable, FI_REFERENCIA_BANCARIA)
SOAP_CLASS(FornecedorOut, TRemotable, FI_FORNECEDOR)
SOAP_CLASS(ReferenciaPessoalOut, TRemotable, FI_REFERENCIA_PESSOAL)
SOAP_CLASS(ConjugeOut, TRemotable, FI_CONJUGE_OUT)
SOAP_CLASS(FichaCadastralPFOut, TRemotable, FI_FICHA_PF_OUT)
SOAP_CLASS(FichaCadastralPJOut, TRemotable, FI_FICHA_PJ_OUT)
SOAP_CLASS(PropostaCreditoOut, TRemotable, FI_PROPOSTA_CREDITO)
SOAP_CLASS(ItemAgregadoOut, TRemotable, FI_ITEM_AGREGADO)
SOAP_CLASS(ReceitaFinanceiraOut, TRemotable, FI_RECEITA_FINANCEIRA)
SOAP_CLASS(SisDiaIncidenciaOut, TRemotable, FI_INCIDENCIA)
SOAP_CLASS(VeiculoOut, TRemotable, FI_VEICULO_OUT)
SOAP_CLASS(VendaCompletaOut, TRemotable, FI_VENDA_COMPLETA)

SOAP_CLASS(VendasAbertasResult, FIResult, FI_VENDAS_ABERTAS)
SOAP_CLASS(FechamentoVendaResult, FIResult, FI_FECHAMENTO)
SOAP_CLASS(StatusVendaResult, FIResult, FI_STATUS_VENDA)

using Array_Of_EnderecoIn = TRemotableArray<EnderecoIn>;
using Array_Of_FornecedorIn = TRemotableArray<FornecedorIn>;
using Array_Of_ReferenciaBancariaIn = TRemotableArray<ReferenciaBancariaIn>;
using Array_Of_ReferenciaPessoalIn = TRemotableArray<ReferenciaPessoalIn>;
using Array_Of_VeiculoOut = TRemotableArray<VeiculoOut>;
using Array_Of_VendaCompletaOut = TRemotableArray<VendaCompletaOut>;
using Array_Of_EnderecoOut = TRemotableArray<EnderecoOut>;
using Array_Of_FornecedorOut = TRemotableArray<FornecedorOut>;
using Array_Of_ReferenciaBancariaOut = TRemotableArray<ReferenciaBancariaOut>;
using Array_Of_ReferenciaPessoalOut = TRemotableArray<ReferenciaPessoalOut>;
using Array_Of_ReceitaFinanceiraOut = TRemotableArray<ReceitaFinanceiraOut>;
using Array_Of_ItemAgregadoOut = TRemotableArray<ItemAgregadoOut>;
using Array_Of_SisDiaIncidenciaOut = TRemotableArray<SisDiaIncidenciaOut>;

// The port type; null objects are sent as nil. The caller owns what it passes and the result it
// receives (null when the service answered nil).
class VendaPortType {
public:
    // The default argument is evaluated at each construction that names no settings, so
    // FiSettings() is asked anew for every such port object.
    explicit VendaPortType(TSoapSettings settings = FiSettings().Venda());

    // Takes the proposal number, unlike statusVenda or cancelaVenda, which take the DMS order
    // number. Both are plain int, so passing the wrong one still compiles.
    std::unique_ptr<FIResult> reabrirVenda(const FIHeader* header, int propostaID) const;
    // The order number comes before the invoice number: faturaPedido(header, 120, 45, date) bills
    // order 120 with invoice 45. The date is a string, so its format is up to the caller.
    std::unique_ptr<FIResult> faturaPedido(const FIHeader* header, int numeroPedidoDMS, int numeroNotaFiscal,
                                           const QString& dataFaturamento) const;
    std::unique_ptr<StatusVendaResult> statusVenda(const FIHeader* header, int numeroPedidoDMS) const;
    // Asked about one order number, it still answers with a list, so a caller must be ready for no
    // item or for several.
    std::unique_ptr<FechamentoVendaResult> fechaVenda(const FIHeader* header, int numeroPedidoDMS) const;
    // Identifies the sale by proposal, order number and chassis together. The proposal number
    // precedes the order number, and the compiler cannot tell them apart.
    std::unique_ptr<FIResult> fechaVendaConfirma(const FIHeader* header, int status, const QString& mensagem,
                                                 int propostaID, int numeroPedidoDMS, const QString& chassi) const;
    // Has the same parameters and result type as cancelaVenda, so only the name separates the two
    // operations in a call.
    std::unique_ptr<FIResult> cancelaPedido(const FIHeader* header, int numeroPedidoDMS) const;
    // The request objects are taken as const pointers, and the sheet that does not apply can be
    // passed as null. The two sheets have distinct types, so swapping them is a compile error.
    std::unique_ptr<FIResult> iniciaVenda(const FIHeader* header, const VeiculoIn* veiculo,
                                          const FichaCadastralPFIn* fichaPF, const FichaCadastralPJIn* fichaPJ) const;
    std::unique_ptr<VendasAbertasResult> vendasEmAndamento(const FIHeader* header) const;
    std::unique_ptr<FIResult> cancelaVenda(const FIHeader* header, int numeroPedidoDMS) const;
    std::unique_ptr<FIResult> cancelaFaturamento(const FIHeader* header, int numeroPedidoDMS,
                                                 int numeroNotaFiscal) const;

private:
    // T is the result class and must be named by the calling method, since it cannot be deduced
    // from the arguments. The header is handed over apart from the operation's own params, which
    // are taken by value so that a caller can move them in.
    template <class T>
    std::unique_ptr<T> Invoke(const QString& operation, const FIHeader* header,
                              std::vector<TSoapParam> params) const;

    TSoapClient client_;
};

void RegistraFiVenda();

}  // namespace FiVenda
