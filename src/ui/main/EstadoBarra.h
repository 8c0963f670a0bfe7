#pragma once

#include <optional>

// What the bottom toolbar's commands can do, as a page reports it: each page
// knows only some of them (a register page whether "Editar" has a record, the
// invoice list the workflow commands of the selected invoice), and a command
// left unset keeps its state.
struct EstadoBarra {
    std::optional<bool> novo, salvar, editar, cancelar;
    std::optional<bool> transmitir, imprimir, cartaCorrecao, cancelamento;
};
