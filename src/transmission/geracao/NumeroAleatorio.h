#pragma once

// Random numbers of the generation (the key's numeric code) and of the main
// window (timer intervals). The source is the operating system's (never
// reseeded from the clock, so two invoices generated in the same millisecond
// do not share a code); tests install one of their own.
class FonteAleatoria {
public:
    virtual ~FonteAleatoria() = default;
    // A number from 0 to `limite` - 1; `limite` is at least 1.
    virtual int abaixoDe(int limite) const = 0;
};

// Installs `fonte` (not owned); nullptr restores the operating system's source.
void instalarFonteAleatoria(const FonteAleatoria *fonte);

// An integer from 0 to `limite` - 1; 0 when `limite` is below 2.
int NumeroAleatorio(int limite);
