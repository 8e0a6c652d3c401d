#pragma once
// Look-ups by local name in the documents the connector exchanges, whatever their prefixes.

#include <pugixml.hpp>

#include <cstring>

inline const char* NomeLocalNfe(const char* nome) {
    const char* doisPontos = std::strchr(nome, ':');
    return doisPontos ? doisPontos + 1 : nome;
}

// The first element of that local name below the node, in document order.
inline pugi::xml_node ProcuraNfe(pugi::xml_node no, const char* local) {
    for (pugi::xml_node filho : no.children()) {
        if (filho.type() != pugi::node_element)
            continue;
        if (std::strcmp(NomeLocalNfe(filho.name()), local) == 0)
            return filho;
        if (pugi::xml_node achado = ProcuraNfe(filho, local))
            return achado;
    }
    return {};
}
