placeholder for uncheck/CHECK.COM
