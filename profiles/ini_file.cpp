// placeholder: not built yet
